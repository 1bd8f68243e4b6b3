/*
 * Lists the machine's network addresses and picks those another device could plausibly use, best
 * kind first. The source turns each Qt interface into one record per address, classifying the
 * hardware through sysfs; the filter then works on plain records alone, so it can be given any
 * list.
 */
#include "Platform/Network/NetworkAddresses.h"

#include <QFileInfo>
#include <QNetworkInterface>

#include <algorithm>

QList<NetworkInterfaceAddress> SystemNetworkAddressSource::addresses() const
{
    QList<NetworkInterfaceAddress> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        const bool ethernetType =
            interface.type() == QNetworkInterface::Ethernet || interface.type() == QNetworkInterface::Wifi;
        const NetworkInterfaceAddress::Kind kind = kindOf(interface.name(), ethernetType);
        // An interface with several addresses gives several records, which share its name, kind
        // and flags.
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            NetworkInterfaceAddress address;
            address.interfaceName = interface.name();
            address.ipv4 = ip.protocol() == QAbstractSocket::IPv4Protocol;
            address.address = ip.toString();
            address.kind = kind;
            address.up = flags.testFlag(QNetworkInterface::IsUp);
            address.running = flags.testFlag(QNetworkInterface::IsRunning);
            address.loopback = flags.testFlag(QNetworkInterface::IsLoopBack) || ip.isLoopback();
            result.append(address);
        }
    }
    return result;
}

NetworkInterfaceAddress::Kind SystemNetworkAddressSource::kindOf(const QString& interfaceName, bool ethernetType) const
{
    const QString base = m_sysClassNet + u'/' + interfaceName;
    // Checked before Qt's type, since a wireless card can be reported as plain Ethernet. Either
    // entry is enough.
    if (QFileInfo::exists(base + QStringLiteral("/wireless")) || QFileInfo::exists(base + QStringLiteral("/phy80211")))
        return NetworkInterfaceAddress::Kind::wifi;
    if (!ethernetType)
        return NetworkInterfaceAddress::Kind::other;
    // Hardware interfaces have a `device` entry in sysfs; software ones such as bridges have none
    // and count as virtual.
    return QFileInfo::exists(base + QStringLiteral("/device")) ? NetworkInterfaceAddress::Kind::ethernet
                                                               : NetworkInterfaceAddress::Kind::virtualEthernet;
}

QList<NetworkInterfaceAddress> NetworkAddresses::reachable(const QList<NetworkInterfaceAddress>& all)
{
    QList<NetworkInterfaceAddress> result;
    for (const NetworkInterfaceAddress& address : all) {
        // Up means enabled and running means the link works: a port with its cable unplugged can
        // be up without running, so both are required.
        if (address.up && address.running && address.ipv4 && !address.loopback && !address.address.isEmpty()
            && address.kind != NetworkInterfaceAddress::Kind::other)
            result.append(address);
    }
    const auto rank = [](NetworkInterfaceAddress::Kind kind) {
        switch (kind) {
        case NetworkInterfaceAddress::Kind::wifi:
            return 0;
        case NetworkInterfaceAddress::Kind::ethernet:
            return 1;
        case NetworkInterfaceAddress::Kind::virtualEthernet:
            return 2;
        case NetworkInterfaceAddress::Kind::other:
            break;
        }
        // Kind `other` was filtered out above, so this rank only completes the function.
        return 3;
    };
    // Stable, so addresses of equal rank keep the order they came in: ethernet A, wifi B, ethernet
    // C becomes B, A, C.
    std::stable_sort(result.begin(), result.end(),
                     [&](const auto& a, const auto& b) { return rank(a.kind) < rank(b.kind); });
    return result;
}
