/*
 * Tests which of a machine's network addresses are offered as reachable, and how an interface's
 * kind is found. The first test filters and sorts a made-up list; the second reads kinds from a
 * folder tree built for it and ends with a run on the real machine.
 */
#include "Platform/Network/NetworkAddresses.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NetworkAddressesTest, ReachableAddressesWifiFirstThenEthernet)
{
    using Kind = NetworkInterfaceAddress::Kind;
    // The defaults describe a usable IPv4 address, so an entry below spells out just what differs.
    const auto entry = [](const char* name, const char* address, Kind kind, bool up = true, bool running = true,
                          bool loopback = false, bool ipv4 = true) {
        return NetworkInterfaceAddress{
            QString::fromUtf8(name), QString::fromUtf8(address), kind, up, running, loopback, ipv4};
    };
    // Five entries must drop out: the loopback, the IPv6 address, wlan1 (not running), eth1 (not
    // up) and tun0 (kind other). docker0 stands before eth0 here but must come after it in the
    // result.
    const QList<NetworkInterfaceAddress> all{
        entry("lo", "127.0.0.1", Kind::ethernet, true, true, true),
        entry("docker0", "172.17.0.1", Kind::virtualEthernet),
        entry("eth0", "10.0.0.5", Kind::ethernet),
        entry("eth0", "fe80::1", Kind::ethernet, true, true, false, false),
        entry("wlan0", "192.168.1.20", Kind::wifi),
        entry("wlan1", "192.168.2.20", Kind::wifi, true, false),
        entry("eth1", "10.0.1.5", Kind::ethernet, false),
        entry("tun0", "10.8.0.2", Kind::other),
    };
    QStringList got;
    for (const NetworkInterfaceAddress& address : NetworkAddresses::reachable(all))
        got << address.interfaceName + u'=' + address.address;
    EXPECT_EQ(got, (QStringList{QStringLiteral("wlan0=192.168.1.20"), QStringLiteral("eth0=10.0.0.5"),
                                QStringLiteral("docker0=172.17.0.1")}));
    EXPECT_TRUE(NetworkAddresses::reachable({}).isEmpty());
}

TEST(NetworkAddressesTest, KindFromTheInterfaceFolder)
{
    // Stands in for the system's interface folder: a "wireless" entry makes wifi, a "device" entry
    // ethernet, and a bare folder virtual ethernet.
    QTemporaryDir sys;
    QDir root(sys.path());
    root.mkpath(QStringLiteral("wlp2s0/wireless"));
    root.mkpath(QStringLiteral("enp3s0/device"));
    root.mkpath(QStringLiteral("br0"));
    const SystemNetworkAddressSource source(sys.path());
    EXPECT_EQ(source.kindOf(QStringLiteral("wlp2s0"), true), NetworkInterfaceAddress::Kind::wifi);
    EXPECT_EQ(source.kindOf(QStringLiteral("enp3s0"), true), NetworkInterfaceAddress::Kind::ethernet);
    EXPECT_EQ(source.kindOf(QStringLiteral("br0"), true), NetworkInterfaceAddress::Kind::virtualEthernet);
    EXPECT_EQ(source.kindOf(QStringLiteral("tun0"), false), NetworkInterfaceAddress::Kind::other);
    // The real machine answers without failing; whatever it has, loopback never qualifies.
    for (const NetworkInterfaceAddress& address : NetworkAddresses::reachable(SystemNetworkAddressSource().addresses()))
        EXPECT_FALSE(address.address.startsWith(QStringLiteral("127.")));
}
