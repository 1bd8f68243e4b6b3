#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// The four tool categories, in page order.
enum class ToolCategory { Documents, Enhancement, Organization, Conversion };

namespace ToolCategories {
// The persisted raw value: "文档处理", "图片工具", "相册整理", "文件工具".
QString rawValue(ToolCategory category);
// Exact match of a raw value.
std::optional<ToolCategory> fromRawValue(QStringView raw);
// The case name, used by views to tell categories apart: "documents", "enhancement", ….
QString id(ToolCategory category);
const QList<ToolCategory>& allCases();
QString titleKey(ToolCategory category);
QString subtitleKey(ToolCategory category);
QString title(ToolCategory category);
QString subtitle(ToolCategory category);
// The symbol drawn for the category (sidebar rows, Home's category cards).
QString symbol(ToolCategory category);
} // namespace ToolCategories

// One cell of a sprite sheet of tool illustrations.
struct ToolArtwork {
    QString imageName;
    int columns = 1;
    int rows = 1;
    int index = 0;
    friend bool operator==(const ToolArtwork&, const ToolArtwork&) = default;
};

// One entry of the tool catalogue.
struct ToolDefinition {
    QString id;
    QString titleKey;    // "tool.<id>.title"
    QString subtitleKey; // "tool.<id>.subtitle"
    QString systemImage;
    ToolCategory category = ToolCategory::Documents;
    bool isAvailable = true;
    ToolArtwork artwork;

    QString title() const;
    QString subtitle() const;

    // The desktop list shown by the galleries. Both lists are read from the tools' table
    // (ToolDescriptors), in each list's own order.
    static const QList<ToolDefinition>& desktopRelease();
    // The older list, still used to resolve ids.
    static const QList<ToolDefinition>& firstRelease();
    // What the window lists on Linux: desktopRelease, then each entry that only firstRelease
    // has (in its older category, with its art) for which `hasScreen` holds, in firstRelease
    // order; so an older tool joins the galleries, counts and search once its screen is built.
    static QList<ToolDefinition> windowCatalogue(const std::function<bool(const QString& id)>& hasScreen);
    // The first entry with this id in desktopRelease, else in firstRelease.
    static std::optional<ToolDefinition> lookup(QStringView id);

    friend bool operator==(const ToolDefinition&, const ToolDefinition&) = default;
};
