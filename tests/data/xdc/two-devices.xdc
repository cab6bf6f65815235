<?xml version="1.0" encoding="UTF-8"?>
<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
  <ISO15745Profile>
    <ProfileHeader>
      <ProfileIdentification>CAN device profile</ProfileIdentification>
      <ProfileRevision>1</ProfileRevision>
      <ProfileName>Gateway</ProfileName>
      <ProfileSource/>
      <ProfileClassID>Device</ProfileClassID>
    </ProfileHeader>
    <ProfileBody xsi:type="ProfileBody_Device_CANopen" supportedLanguages="en">
      <DeviceIdentity>
        <vendorName>Maker</vendorName>
        <vendorID>0x000000FB</vendorID>
        <productName>Gateway</productName>
        <productID>0x06050001</productID>
        <orderNumber>GW-1</orderNumber>
        <version versionType="SW">0x0120</version>
        <version versionType="HW">0x0605</version>
        <version versionType="APPNB">0x0001</version>
        <version versionType="APPVER">0x0002</version>
      </DeviceIdentity>
    </ProfileBody>
  </ISO15745Profile>
  <ISO15745Profile>
    <ProfileHeader>
      <ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
      <ProfileRevision>1</ProfileRevision>
      <ProfileName>Slave</ProfileName>
      <ProfileSource/>
      <ProfileClassID>CommunicationNetwork</ProfileClassID>
    </ProfileHeader>
    <ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen" fileName="gateway.xdc" fileCreator="Tester" fileCreationDate="2021-03-07" fileCreationTime="14:05:09" fileModificationDate="2021-03-07" fileModificationTime="14:05:09" fileModifiedBy="Editor" fileVersion="3" supportedLanguages="en">
      <ApplicationLayers communicationEntityType="slave">
        <identity><vendorID>0x000000FB</vendorID><productID/></identity>
        <CANopenObjectList>
          <CANopenObject index="1000" name="Device Type" objectType="7" dataType="0007" accessType="rw" PDOmapping="no" objFlags="0000" actualValue="0x00020192"/>
          <CANopenObject index="1018" name="Identity" objectType="9" subNumber="2">
            <CANopenSubObject subIndex="00" name="Number of Entries" objectType="7" dataType="0007" accessType="rw" PDOmapping="optional" actualValue="4"/>
            <CANopenSubObject subIndex="01" name="Vendor Id" objectType="7" dataType="0007" accessType="rw" PDOmapping="optional" actualValue="251"/>
          </CANopenObject>
        </CANopenObjectList>
        <dummyUsage><dummy entry="Dummy0001=0"/><dummy entry="Dummy0002=0"/><dummy entry="Dummy0003=0"/><dummy entry="Dummy0004=0"/><dummy entry="Dummy0005=0"/><dummy entry="Dummy0006=0"/><dummy entry="Dummy0007=0"/></dummyUsage>
      </ApplicationLayers>
      <TransportLayers><PhysicalLayer><baudRate><supportedBaudRate value="500 Kbps"/><supportedBaudRate value="250 Kbps"/></baudRate></PhysicalLayer></TransportLayers>
      <NetworkManagement>
        <CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" selfStartingDevice="false" SDORequestingDevice="false" granularity="8" nrOfRxPDO="4" nrOfTxPDO="4" bootUpSlave="true" layerSettingServiceSlave="false"/>
        <deviceCommissioning nodeID="1" nodeName="Node 1" actualBaudRate="500" networkNumber="1" networkName="Main" CANopenManager="FALSE"/>
      </NetworkManagement>
    </ProfileBody>
  </ISO15745Profile>
  <ISO15745Profile>
    <ProfileHeader>
      <ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
      <ProfileRevision>1</ProfileRevision>
      <ProfileName>Axis A</ProfileName>
      <ProfileSource/>
      <ProfileClassID>CommunicationNetwork</ProfileClassID>
    </ProfileHeader>
    <ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen" fileName="axis-a.xdc" fileCreator="Tester" fileCreationDate="2022-01-02" fileCreationTime="00:30:00" fileModificationDate="2022-01-02" fileModificationTime="00:30:00" fileModifiedBy="Editor" fileVersion="3" supportedLanguages="en">
      <ApplicationLayers communicationEntityType="interconnection">
        <identity><vendorID>0x000000FB</vendorID><productID/></identity>
        <CANopenObjectList>
          <CANopenObject index="2000" name="Speed A" objectType="7" dataType="0006" accessType="rw" PDOmapping="no" objFlags="0000" actualValue="100"/>
          <CANopenObject index="2001" name="Label A" objectType="7" dataType="0009" accessType="rw" PDOmapping="no" objFlags="0000" actualValue="Achse Größe"/>
        </CANopenObjectList>
        <dummyUsage><dummy entry="Dummy0001=1"/><dummy entry="Dummy0002=0"/><dummy entry="Dummy0003=1"/><dummy entry="Dummy0004=0"/><dummy entry="Dummy0005=0"/><dummy entry="Dummy0006=0"/><dummy entry="Dummy0007=0"/></dummyUsage>
      </ApplicationLayers>
      <TransportLayers><PhysicalLayer><baudRate><supportedBaudRate value="1000 Kbps"/></baudRate></PhysicalLayer></TransportLayers>
      <NetworkManagement>
        <CANopenGeneralFeatures groupMessaging="true" dynamicChannels="0" selfStartingDevice="false" SDORequestingDevice="false" granularity="8" nrOfRxPDO="4" nrOfTxPDO="4" bootUpSlave="true" layerSettingServiceSlave="false"/>
        <deviceCommissioning nodeID="2" nodeName="Node 2" actualBaudRate="500" networkNumber="1" networkName="Line A" CANopenManager="FALSE"/>
      </NetworkManagement>
    </ProfileBody>
  </ISO15745Profile>
  <ISO15745Profile>
    <ProfileHeader>
      <ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
      <ProfileRevision>1</ProfileRevision>
      <ProfileName>Axis B</ProfileName>
      <ProfileSource/>
      <ProfileClassID>CommunicationNetwork</ProfileClassID>
    </ProfileHeader>
    <ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen" fileName="axis-b.xdc" fileCreator="Tester" fileCreationDate="2023-12-31" fileCreationTime="23:59:58" fileModificationDate="2023-12-31" fileModificationTime="23:59:58" fileModifiedBy="Editor" fileVersion="3" supportedLanguages="en">
      <ApplicationLayers communicationEntityType="interconnection">
        <identity><vendorID>0x000000FB</vendorID><productID/></identity>
        <CANopenObjectList>
          <CANopenObject index="2000" name="Speed B" objectType="7" dataType="0006" accessType="rw" PDOmapping="no" objFlags="0000" actualValue="200"/>
          <CANopenObject index="2100" name="Gains B" objectType="9" subNumber="2">
            <CANopenSubObject subIndex="00" name="Number of Entries" objectType="7" dataType="0007" accessType="rw" PDOmapping="optional" actualValue="2"/>
            <CANopenSubObject subIndex="01" name="Gain" objectType="7" dataType="0007" accessType="rw" PDOmapping="optional" actualValue="77"/>
          </CANopenObject>
        </CANopenObjectList>
        <dummyUsage><dummy entry="Dummy0001=0"/><dummy entry="Dummy0002=1"/><dummy entry="Dummy0003=0"/><dummy entry="Dummy0004=1"/><dummy entry="Dummy0005=0"/><dummy entry="Dummy0006=1"/><dummy entry="Dummy0007=0"/></dummyUsage>
      </ApplicationLayers>
      <TransportLayers><PhysicalLayer><baudRate><supportedBaudRate value="125 Kbps"/><supportedBaudRate value="50 Kbps"/></baudRate></PhysicalLayer></TransportLayers>
      <NetworkManagement>
        <CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" selfStartingDevice="false" SDORequestingDevice="false" granularity="8" nrOfRxPDO="4" nrOfTxPDO="4" bootUpSlave="true" layerSettingServiceSlave="false"/>
        <deviceCommissioning nodeID="3" nodeName="Node 3" actualBaudRate="500" networkNumber="1" networkName="Line B" CANopenManager="FALSE"/>
      </NetworkManagement>
    </ProfileBody>
  </ISO15745Profile>
</ISO15745ProfileContainer>
