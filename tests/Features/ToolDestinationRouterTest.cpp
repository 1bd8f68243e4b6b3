#include "Core/Models/ToolDefinition.h"
#include "Features/ToolDestinationRouter.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ToolDestinationRouter, KnowsEveryCatalogueIdAndTheTwoPages)
{
    const QStringList& ids = ToolDestinationRouter::knownIds();
    EXPECT_EQ(ids.size(), 50);
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list)
            EXPECT_TRUE(ids.contains(t.id)) << t.id.toStdString();
    EXPECT_TRUE(ids.contains(QStringLiteral("settings")));
    EXPECT_TRUE(ids.contains(QStringLiteral("recent")));
}

TEST(ToolDestinationRouter, EveryIdBuildsAPageAndUnknownIdsThePlaceholder)
{
    QStringList ids = ToolDestinationRouter::knownIds();
    ids << QString() << QStringLiteral("Image-Format") << QStringLiteral("no-such-tool");
    for (const QString& id : ids) {
        std::unique_ptr<QWidget> page(ToolDestinationRouter::destination(id));
        ASSERT_TRUE(page) << id.toStdString();
        const bool placeholder = page->objectName() == u"coming-soon-placeholder";
        EXPECT_EQ(placeholder, !ToolDestinationRouter::hasScreen(id)) << id.toStdString();
        EXPECT_TRUE(page->findChild<QAction*>(QStringLiteral("keyboard-dismiss"))) << id.toStdString();
    }
    EXPECT_FALSE(ToolDestinationRouter::hasScreen(QStringLiteral("Image-Format")));
    EXPECT_FALSE(ToolDestinationRouter::hasScreen(QString()));
}

TEST(ToolDestinationRouter, KeyboardDismissEndsEditing)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    QWidget* page = ToolDestinationRouter::destination(QStringLiteral("image-format"), &window);
    layout->addWidget(page);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    page->findChild<QAction*>(QStringLiteral("keyboard-dismiss"))->trigger();
    EXPECT_FALSE(field->hasFocus());
}
