/*
 * Checks the preview's paging, titles, page kinds and marking without creating a widget. A state
 * is built from a starting identifier with its list, plus an optional binding to the caller's
 * selection. The index it holds decides the current identifier, the counter title and what a mark
 * applies to. The selection stays with the caller: the state reads and writes it through the
 * binding, so the tests compare the caller's own set after a toggle.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreviewState.h"

#include "Core/Localization/AppLocalization.h"

#include <gtest/gtest.h>

namespace {
const QStringList kFive{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                        QStringLiteral("e")};

// The identifier "x" is in none of the lists below, so the title and kind checks rest on media
// type and subtypes and not on a matching identifier.
PhotoAsset asset(PhotoAssetMediaType type, quint32 subtypes = 0)
{
    PhotoAsset a;
    a.localIdentifier = QStringLiteral("x");
    a.mediaType = type;
    a.mediaSubtypes = subtypes;
    return a;
}
} // namespace

TEST(PhotoLibraryAssetPreviewStateTest, OpensAtTheItemAndCountsPagesWithoutWrapping)
{
    // "c" is at index 2 of the five, and the title counts from one, hence "3 / 5".
    PhotoLibraryAssetPreviewState state({QStringLiteral("c"), kFive}, std::nullopt);
    EXPECT_EQ(state.currentIndex(), 2);
    EXPECT_EQ(state.currentID(), QStringLiteral("c"));
    EXPECT_EQ(state.title(std::nullopt), QStringLiteral("3 / 5"));

    EXPECT_TRUE(state.setCurrentIndex(3));
    EXPECT_EQ(state.title(std::nullopt), QStringLiteral("4 / 5"));
    EXPECT_TRUE(state.setCurrentIndex(4));
    EXPECT_FALSE(state.canShowNext());
    // Index 5 is one past the last page. The move is refused with false and the index stays at 4,
    // where a wrap would have gone to 0.
    EXPECT_FALSE(state.setCurrentIndex(5));
    EXPECT_EQ(state.currentIndex(), 4);
    EXPECT_TRUE(state.setCurrentIndex(0));
    EXPECT_FALSE(state.canShowPrevious());
    EXPECT_FALSE(state.setCurrentIndex(-1));

    // An identifier outside the list opens the first page; the first of duplicates wins.
    EXPECT_EQ(PhotoLibraryAssetPreviewState::startingIndex({QStringLiteral("zz"), kFive}), 0);
    PhotoLibraryAssetPreviewState unknown({QStringLiteral("zz"), kFive}, std::nullopt);
    EXPECT_EQ(unknown.title(std::nullopt), QStringLiteral("1 / 5"));
    EXPECT_EQ(PhotoLibraryAssetPreviewState::startingIndex(
                  {QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}}),
              1);
}

TEST(PhotoLibraryAssetPreviewStateTest, SingleItemTitleNamesTheKind)
{
    PhotoLibraryAssetPreviewState single({QStringLiteral("v"), {QStringLiteral("v")}}, std::nullopt);
    EXPECT_EQ(single.title(asset(PhotoAssetMediaType::video)),
              AppLocalization::string(QStringLiteral("photo.video-preview.title")));
    // The list holds one item, so the title comes from the asset passed in and not from a counter.
    EXPECT_EQ(single.title(asset(PhotoAssetMediaType::image, PhotoAssetMediaSubtype::photoLive)),
              AppLocalization::string(QStringLiteral("photo.live-photo.title")));
    // A subtype other than live does not change the title: a screenshot is named like a plain
    // photo.
    EXPECT_EQ(single.title(asset(PhotoAssetMediaType::image, PhotoAssetMediaSubtype::photoScreenshot)),
              AppLocalization::string(QStringLiteral("photo.preview.title")));
    // A deleted asset: no title.
    EXPECT_EQ(single.title(std::nullopt), QString());
}

TEST(PhotoLibraryAssetPreviewStateTest, PageKindsByMediaTypeAndSubtype)
{
    using Kind = PhotoLibraryPreviewPageKind;
    EXPECT_EQ(PhotoLibraryPreviewPages::kind(asset(PhotoAssetMediaType::video)), Kind::video);
    // A video flagged as live is still a video.
    EXPECT_EQ(PhotoLibraryPreviewPages::kind(asset(PhotoAssetMediaType::video, PhotoAssetMediaSubtype::photoLive)),
              Kind::video);
    EXPECT_EQ(PhotoLibraryPreviewPages::kind(asset(PhotoAssetMediaType::image, PhotoAssetMediaSubtype::photoLive)),
              Kind::livePhoto);
    EXPECT_EQ(PhotoLibraryPreviewPages::kind(asset(PhotoAssetMediaType::image)), Kind::photo);
    // Without an asset the kind falls back to photo, so a page can still be built for an
    // identifier that no longer resolves.
    EXPECT_EQ(PhotoLibraryPreviewPages::kind(std::nullopt), Kind::photo);
}

TEST(PhotoLibraryAssetPreviewStateTest, EmptyListHasNoCurrentItemTitleOrMarking)
{
    // The entry "keep" makes a stray write visible: a refused toggle must leave the set exactly as
    // it was.
    QSet<QString> selection{QStringLiteral("keep")};
    PhotoLibraryAssetPreviewState state({QStringLiteral("a"), {}}, PhotoLibrarySelectionBinding::to(&selection));
    EXPECT_EQ(state.currentID(), std::nullopt);
    EXPECT_EQ(state.title(std::nullopt), QString());
    EXPECT_FALSE(state.showsMarkingButton());
    EXPECT_FALSE(state.toggleCurrentMark());
    EXPECT_EQ(selection, QSet<QString>{QStringLiteral("keep")});
}

TEST(PhotoLibraryAssetPreviewStateTest, MarkingTouchesOnlyTheCurrentIdentifier)
{
    QSet<QString> selection{QStringLiteral("a"), QStringLiteral("zz")};
    int writes = 0;
    // The lambdas capture by reference, so selection and writes must outlive the state. The setter
    // also counts its calls, which shows that a toggle writes once.
    PhotoLibrarySelectionBinding binding{[&] { return selection; },
                                         [&](const QSet<QString>& ids) { selection = ids, ++writes; }};
    PhotoLibraryAssetPreviewState state({QStringLiteral("c"), kFive}, binding);
    ASSERT_TRUE(state.showsMarkingButton());
    EXPECT_FALSE(state.isCurrentMarked());

    EXPECT_TRUE(state.toggleCurrentMark());
    EXPECT_EQ(selection, (QSet<QString>{QStringLiteral("a"), QStringLiteral("zz"), QStringLiteral("c")}));
    EXPECT_TRUE(state.isCurrentMarked());
    // The return value is the new mark, not success: true after marking, false after unmarking.
    EXPECT_FALSE(state.toggleCurrentMark());
    EXPECT_EQ(selection, (QSet<QString>{QStringLiteral("a"), QStringLiteral("zz")}));
    EXPECT_EQ(writes, 2);

    // Another page reads the selection as the caller holds it now.
    state.setCurrentIndex(0);
    // "a" was in the set from the start, so page 0 is marked without a toggle.
    EXPECT_TRUE(state.isCurrentMarked());
    // The set is changed here without the setter. The next read must see it, which a copy kept in
    // the state would not.
    selection.remove(QStringLiteral("a"));
    EXPECT_FALSE(state.isCurrentMarked());
}

TEST(PhotoLibraryAssetPreviewStateTest, WithoutSelectionThereIsNoMarkingButton)
{
    PhotoLibraryAssetPreviewState state({QStringLiteral("c"), kFive}, std::nullopt);
    EXPECT_FALSE(state.hasSelectionBinding());
    EXPECT_FALSE(state.showsMarkingButton());
    EXPECT_FALSE(state.isCurrentMarked());
    // With no binding there is nothing to write to, so false here means that no mark was set.
    EXPECT_FALSE(state.toggleCurrentMark());
}
