"""Sets up a Syncthing home made by `syncthing generate` for the README's
recipe, on loopback only: no discovery, relays, NAT, STUN, usage or crash
reports, upgrades, nor a GUI; it listens on 127.0.0.1:PORT, knows the other
device at 127.0.0.1:PEER_PORT, and shares folder "corvanta-search" at PATH
with it as TYPE (sendonly on the manager, receiveonly on a counter), the
watcher's delay one second.

    syncthing_config.py HOME PORT PEER_ID PEER_PORT PATH TYPE
"""
import sys
import xml.etree.ElementTree as ET

home, port, peer_id, peer_port, path, kind = sys.argv[1:]
config_path = home + "/config.xml"
tree = ET.parse(config_path)
root = tree.getroot()
own = root.find("device")
own_id = own.get("id")

options = root.find("options")
settings = {
    "listenAddress": "tcp://127.0.0.1:" + port,
    "globalAnnounceServer": "",
    "globalAnnounceEnabled": "false",
    "localAnnounceEnabled": "false",
    "relaysEnabled": "false",
    "natEnabled": "false",
    "startBrowser": "false",
    "urAccepted": "-1",
    "crashReportingEnabled": "false",
    "autoUpgradeIntervalH": "0",
    "stunKeepaliveStartS": "0",
    "stunServer": "",
    "reconnectionIntervalS": "1",
}
for name, value in settings.items():
    element = options.find(name)
    if element is None:
        element = ET.SubElement(options, name)
    element.text = value
root.find("gui").set("enabled", "false")

peer = ET.SubElement(root, "device", id=peer_id, name="peer", compression="metadata",
                     introducer="false")
ET.SubElement(peer, "address").text = "tcp://127.0.0.1:" + peer_port

folder = ET.Element("folder", id="corvanta-search", label="Price list", path=path, type=kind,
                    rescanIntervalS="60", fsWatcherEnabled="true", fsWatcherDelayS="1",
                    ignorePerms="false", autoNormalize="true")
ET.SubElement(folder, "filesystemType").text = "basic"
for device in (own_id, peer_id):
    ET.SubElement(folder, "device", id=device)
ET.SubElement(folder, "minDiskFree", unit="%").text = "1"
root.insert(0, folder)
tree.write(config_path)
