#pragma once

#include <QList>
#include <QString>

// One IPv4 address of one network interface, as the system reports it.
struct NetworkInterfaceAddress {
    enum class Kind { wifi, ethernet, virtualEthernet, other };
    QString interfaceName;
    QString address; // dotted IPv4
    Kind kind = Kind::other;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool ipv4 = false;
    friend bool operator==(const NetworkInterfaceAddress&, const NetworkInterfaceAddress&) = default;
};

// Where the addresses come from: the system, or a fixed list in tests.
class NetworkAddressSource {
public:
    virtual ~NetworkAddressSource() = default;
    virtual QList<NetworkInterfaceAddress> addresses() const = 0;
};

// The system's interfaces (QNetworkInterface); an interface with a "wireless" or "phy80211"
// entry under /sys/class/net is Wi-Fi, an Ethernet-typed one without a device behind it
// (bridges, veth, tap) is virtual.
class SystemNetworkAddressSource : public NetworkAddressSource {
public:
    explicit SystemNetworkAddressSource(QString sysClassNet = QStringLiteral("/sys/class/net"))
        : m_sysClassNet(std::move(sysClassNet))
    {
    }
    QList<NetworkInterfaceAddress> addresses() const override;
    NetworkInterfaceAddress::Kind kindOf(const QString& interfaceName, bool ethernetType) const;

private:
    QString m_sysClassNet;
};

namespace NetworkAddresses {
// The addresses another device of the local network can reach: up, running, IPv4, not
// loopback, on Wi-Fi or Ethernet; Wi-Fi first, then physical, then virtual Ethernet, each
// group in the system's order.
QList<NetworkInterfaceAddress> reachable(const QList<NetworkInterfaceAddress>& all);
// Shown when no interface qualifies: only this machine can reach it.
inline QString fallbackAddress()
{
    return QStringLiteral("127.0.0.1");
}
} // namespace NetworkAddresses
