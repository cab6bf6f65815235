<?xml version="1.0"?>
<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.canopen.org/xml/1.0 CANopen.xsd">
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN device profile</ProfileIdentification>
			<ProfileRevision>1</ProfileRevision>
			<ProfileName/>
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
				<vendorName readOnly="true"/>
				<vendorID readOnly="true"/>
				<productName readOnly="true"/>
				<productID readOnly="true"/>
				<orderNumber readOnly="true"/>
				<version versionType="SW" readOnly="true"/>
				<version versionType="HW" readOnly="true"/>
				<version versionType="APPNB" readOnly="true"/>
				<version versionType="APPVER" readOnly="true"/>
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
		<ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen" fileName="" fileCreator="" fileCreationDate="" fileCreationTime="" fileModificationDate="" fileModificationTime="" fileModifiedBy="" fileVersion="" supportedLanguages="en">
			<ApplicationLayers communicationEntityType="slave">
				<identity>
					<vendorID>0x000000FB</vendorID>
					<productID/>
				</identity>
				<CANopenObjectList/>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate/>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" selfStartingDevice="false" SDORequestingDevice="false" granularity="8" nrOfRxPDO="8" nrOfTxPDO="8" bootUpSlave="false" layerSettingServiceSlave="false"/>
				<deviceCommissioning xmlns="" nodeID="" nodeName="" actualBaudRate="" networkNumber="" networkName="" CANopenManager="FALSE"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
</ISO15745ProfileContainer>

