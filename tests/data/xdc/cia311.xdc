<?xml version="1.0" encoding="utf-8"?>
<!-- A device configuration in the form CiA 311 gives it and other tools write: the profiles named
     by their ProfileClassID and identification, an ApplicationLayers without an entity type,
     indices, sub-indices and data types as hexadecimal text without a prefix, PDO mappings
     "default", "optional", "RPDO" and "TPDO", values as actualValue or only as defaultValue, a
     $NODEID default, and network management without most of its attributes. -->
<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.canopen.org/xml/1.0 CANopen.xsd">
  <ISO15745Profile>
    <ProfileHeader>
      <ProfileIdentification>CANopen device profile</ProfileIdentification>
      <ProfileRevision>1.1</ProfileRevision>
      <ProfileName>Servo Axis</ProfileName>
      <ProfileSource/>
      <ProfileClassID>Device</ProfileClassID>
      <ISO15745Reference>
        <ISO15745Part>1</ISO15745Part>
        <ISO15745Edition>1</ISO15745Edition>
        <ProfileTechnology>CANopen</ProfileTechnology>
      </ISO15745Reference>
    </ProfileHeader>
    <ProfileBody xsi:type="ProfileBody_Device_CANopen" fileName="axis.xdc" fileCreator="Configuration Tool" fileCreationDate="2024-05-06" fileCreationTime="10:20:30" fileVersion="3" supportedLanguages="en">
      <DeviceIdentity>
        <vendorName>Vendor of Axes</vendorName>
        <vendorID>0x000000AB</vendorID>
        <productName>Servo Axis</productName>
        <productID>0x00040007</productID>
        <version versionType="SW">0105</version>
        <version versionType="HW">0004</version>
      </DeviceIdentity>
      <DeviceFunction>
        <capabilities>
          <characteristicsList>
            <characteristic>
              <characteristicName><label lang="en">Supply</label></characteristicName>
              <characteristicContent><label lang="en">24 V</label></characteristicContent>
            </characteristic>
          </characteristicsList>
        </capabilities>
      </DeviceFunction>
    </ProfileBody>
  </ISO15745Profile>
  <ISO15745Profile>
    <ProfileHeader>
      <ProfileIdentification>CANopen communication network profile</ProfileIdentification>
      <ProfileRevision>1.1</ProfileRevision>
      <ProfileName>Servo Axis</ProfileName>
      <ProfileSource/>
      <ProfileClassID>CommunicationNetwork</ProfileClassID>
      <ISO15745Reference>
        <ISO15745Part>1</ISO15745Part>
        <ISO15745Edition>1</ISO15745Edition>
        <ProfileTechnology>CANopen</ProfileTechnology>
      </ISO15745Reference>
    </ProfileHeader>
    <ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen" fileName="axis.xdc" fileCreator="Configuration Tool" fileCreationDate="2024-05-06" fileCreationTime="10:20:30" fileVersion="3" supportedLanguages="en">
      <ApplicationLayers>
        <identity>
          <vendorID>0x000000AB</vendorID>
          <productID>0x00040007</productID>
        </identity>
        <CANopenObjectList>
          <CANopenObject index="1000" name="Device type" objectType="7" dataType="0007" accessType="ro" defaultValue="0x00020192" PDOmapping="no"/>
          <CANopenObject index="1017" name="Producer heartbeat time" objectType="7" dataType="0006" accessType="rw" defaultValue="0" actualValue="1000" PDOmapping="no"/>
          <CANopenObject index="1018" name="Identity object" objectType="9" subNumber="3">
            <CANopenSubObject subIndex="00" name="Highest sub-index supported" objectType="7" dataType="0005" accessType="const" defaultValue="2" PDOmapping="no"/>
            <CANopenSubObject subIndex="01" name="Vendor-ID" objectType="7" dataType="0007" accessType="ro" defaultValue="0x000000AB" PDOmapping="no"/>
            <CANopenSubObject subIndex="02" name="Product code" objectType="7" dataType="0007" accessType="ro" defaultValue="0x00040007" PDOmapping="no"/>
          </CANopenObject>
          <CANopenObject index="1400" name="RPDO communication parameter" objectType="9" subNumber="3">
            <CANopenSubObject subIndex="00" name="Highest sub-index supported" objectType="7" dataType="0005" accessType="const" defaultValue="2" PDOmapping="no"/>
            <CANopenSubObject subIndex="01" name="COB-ID used by RPDO" objectType="7" dataType="0007" accessType="rw" defaultValue="$NODEID+0x200" PDOmapping="no"/>
            <CANopenSubObject subIndex="02" name="Transmission type" objectType="7" dataType="0005" accessType="rw" defaultValue="255" PDOmapping="no"/>
          </CANopenObject>
          <CANopenObject index="1600" name="RPDO mapping parameter" objectType="9" subNumber="3">
            <CANopenSubObject subIndex="00" name="Number of mapped objects" objectType="7" dataType="0005" accessType="rw" defaultValue="1" actualValue="2" PDOmapping="no"/>
            <CANopenSubObject subIndex="01" name="Mapping entry 1" objectType="7" dataType="0007" accessType="rw" defaultValue="0x60400010" actualValue="0x60400010" PDOmapping="no"/>
            <CANopenSubObject subIndex="02" name="Mapping entry 2" objectType="7" dataType="0007" accessType="rw" defaultValue="0x00000000" actualValue="0x60600008" PDOmapping="no"/>
          </CANopenObject>
          <CANopenObject index="2000" name="Velocity offset" objectType="7" dataType="0003" accessType="rw" defaultValue="-5" PDOmapping="default"/>
          <CANopenObject index="2001" name="Axis name" objectType="7" dataType="0009" accessType="rw" defaultValue="Axis" actualValue="Axis A" PDOmapping="no"/>
          <CANopenObject index="2002" name="Command" objectType="7" dataType="0006" accessType="wo" defaultValue="7" PDOmapping="no"/>
          <CANopenObject index="6041" name="Statusword" objectType="7" dataType="0006" accessType="ro" PDOmapping="TPDO"/>
          <CANopenObject index="6060" name="Modes of operation" objectType="7" dataType="0002" accessType="rw" defaultValue="0" actualValue="1" PDOmapping="RPDO"/>
          <CANopenObject index="6081" name="Profile velocity" objectType="7" dataType="0007" accessType="rw" lowLimit="0" highLimit="0x00FFFFFF" defaultValue="0x00001000" PDOmapping="optional"/>
        </CANopenObjectList>
        <dummyUsage>
          <dummy entry="Dummy0001=0"/>
          <dummy entry="Dummy0002=1"/>
        </dummyUsage>
      </ApplicationLayers>
      <TransportLayers>
        <PhysicalLayer>
          <baudRate defaultValue="250 Kbps">
            <supportedBaudRate value="250 Kbps"/>
            <supportedBaudRate value="500 Kbps"/>
          </baudRate>
        </PhysicalLayer>
      </TransportLayers>
      <NetworkManagement>
        <CANopenGeneralFeatures granularity="8" nrOfRxPDO="1" nrOfTxPDO="0"/>
        <deviceCommissioning nodeID="5" nodeName="Axis" actualBaudRate="250" networkNumber="1" networkName="Line" CANopenManager="false"/>
      </NetworkManagement>
    </ProfileBody>
  </ISO15745Profile>
</ISO15745ProfileContainer>
