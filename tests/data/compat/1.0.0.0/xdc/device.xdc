<?xml version="1.0"?>
<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.canopen.org/xml/1.0 CANopen.xsd">
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN device profile</ProfileIdentification>
			<ProfileRevision>1</ProfileRevision>
			<ProfileName>Drive K4</ProfileName>
			<ProfileSource/>
			<ProfileClassID>Device</ProfileClassID>
			<ISO15745Reference>
				<ISO15745Part>1</ISO15745Part>
				<ISO15745Edition>1</ISO15745Edition>
				<ProfileTechnology>CANopen</ProfileTechnology>
			</ISO15745Reference>
		</ProfileHeader>
		<ProfileBody xsi:type="ProfileBody_Device_CANopen" fileName="" fileCreator="" fileCreationDate="" fileCreationTime="" fileModificationDate="" fileModificationTime="" fileModifiedBy="" fileVersion="" supportedLanguages="en">
			<DeviceIdentity>
				<vendorName readOnly="true">Maker</vendorName>
				<vendorID readOnly="true">0x000000FB</vendorID>
				<productName readOnly="true">Drive K4</productName>
				<productID readOnly="true">0x06050001</productID>
				<orderNumber readOnly="true">K4-100</orderNumber>
				<version versionType="SW" readOnly="true">0x0120</version>
				<version versionType="HW" readOnly="true">0x0605</version>
				<version versionType="APPNB" readOnly="true">0x0001</version>
				<version versionType="APPVER" readOnly="true">0x0002</version>
				<specificationRevision readOnly="true">1.0</specificationRevision>
			</DeviceIdentity>
			<DeviceFunction>
				<capabilities>
					<characteristicsList>
						<characteristic>
							<characteristicName>
								<label lang="en"/>
							</characteristicName>
							<characteristicContent>
								<label lang="en"/>
							</characteristicContent>
						</characteristic>
					</characteristicsList>
				</capabilities>
			</DeviceFunction>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN comm net profile</ProfileIdentification>
			<ProfileRevision>1</ProfileRevision>
			<ProfileName>Slave</ProfileName>
			<ProfileSource/>
			<ProfileClassID>CommunicationNetwork</ProfileClassID>
			<ISO15745Reference>
				<ISO15745Part>1</ISO15745Part>
				<ISO15745Edition>1</ISO15745Edition>
				<ProfileTechnology>CANopen</ProfileTechnology>
			</ISO15745Reference>
		</ProfileHeader>
		<ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen" fileName="device.xdc" fileCreator="Compat Ü" fileCreationDate="2021-03-07" fileCreationTime="14:05:00" fileModificationDate="2024-03-05" fileModificationTime="12:00:00" fileModifiedBy="Compat" fileVersion="2" supportedLanguages="en" comment="Kept for later versions">
			<ApplicationLayers communicationEntityType="slave">
				<identity>
					<vendorID>0x000000FB</vendorID>
					<productID/>
				</identity>
				<CANopenObjectList>
					<CANopenObject index="1000" name="Device Type" objectType="7" dataType="0007" accessType="ro" defaultValue="0x00020192" PDOmapping="no" objFlags="0000" actualValue="0x00020192"/>
					<CANopenObject index="1018" name="Identity Object" objectType="9" subNumber="3">
						<CANopenSubObject subIndex="00" name="Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="4" PDOmapping="no" objFlags="0000" actualValue="4"/>
						<CANopenSubObject subIndex="01" name="Vendor Id" objectType="7" dataType="0007" accessType="ro" defaultValue="251" PDOmapping="no" objFlags="0000" actualValue="251"/>
						<CANopenSubObject subIndex="02" name="Product Code" objectType="7" dataType="0007" accessType="ro" defaultValue="0x0" PDOmapping="no" objFlags="0000" actualValue="0x06050001"/>
					</CANopenObject>
					<CANopenObject index="2000" name="Offset" objectType="7" dataType="0003" accessType="rw" defaultValue="0" PDOmapping="optional" objFlags="0003" actualValue="-12"/>
					<CANopenObject index="2001" name="Label" objectType="7" dataType="0009" accessType="rw" defaultValue="" PDOmapping="no" objFlags="0000" actualValue="Größe"/>
					<CANopenObject index="2002" name="Gain" objectType="7" dataType="0008" accessType="rw" defaultValue="" PDOmapping="no" objFlags="0000" actualValue="2.500"/>
					<CANopenObject index="2003" name="Wide" objectType="7" dataType="001B" accessType="rw" defaultValue="0x0" PDOmapping="no" objFlags="0000" actualValue="0x0123456789ABCDEF"/>
					<CANopenObject index="2004" name="Enable" objectType="7" dataType="0001" accessType="rw" defaultValue="" PDOmapping="no" objFlags="0000"/>
					<CANopenObject index="2005" name="Command" objectType="7" dataType="0006" accessType="wo" defaultValue="0" PDOmapping="RPDO" objFlags="0000"/>
				</CANopenObjectList>
				<dummyUsage>
					<dummy entry="Dummy0001=0"/>
					<dummy entry="Dummy0002=1"/>
					<dummy entry="Dummy0003=0"/>
					<dummy entry="Dummy0004=0"/>
					<dummy entry="Dummy0005=0"/>
					<dummy entry="Dummy0006=0"/>
					<dummy entry="Dummy0007=1"/>
				</dummyUsage>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="1000 Kbps"/>
						<supportedBaudRate value="250 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="true" dynamicChannels="0" selfStartingDevice="false" SDORequestingDevice="false" granularity="8" nrOfRxPDO="4" nrOfTxPDO="4" bootUpSlave="false" layerSettingServiceSlave="false"/>
				<deviceCommissioning xmlns="" nodeID="5" nodeName="Axis" actualBaudRate="1000" networkNumber="1" networkName="Line" CANopenManager="FALSE"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
</ISO15745ProfileContainer>

