#include "dj_studio/engine/LibraryFilter.h"
#include "dj_studio/tests/DjFixture.h"
#include "dj_studio/ui/TCartForm.h"
#include "dj_studio/ui/TInfoForm.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Filter.h"
#include "platform/ui/LedNumber.h"
#include "studio_common/ui/TDefaultsForm.h"
#include "testsupport/ModalClick.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

std::vector<AudioItem> library()
{
    AudioItem first = DjFixture::item("Ann Arbor", "Morning Light", "first.mp3", 30);
    first.fadeInSp = "5";
    AudioItem second = DjFixture::item("Bob Beat", "Blue Hour", "second.mp3", 40);
    AudioItem third = DjFixture::item("bobby lower", "Evening", "third.mp3", 50);
    return {first, second, third};
}

class CartFormGui : public ::testing::Test
{
protected:
    CartFormGui()
    {
        fx.prepare();
        filter = std::make_unique<LibraryFilter>(*fx.data->MPDATA(), fx.dialogs);
        form = std::make_unique<TCartForm>(TCartForm::Parts{*fx.engine, *fx.startup, *fx.data,
                                                            *filter, prompter, fx.dialogs, fx.clock,
                                                            PositionsFile(fx.root)});
        form->show();
        form->FormActivate();
    }

    template <typename T> T* child(const QString& name)
    {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    void tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            fx.clock.advance(DjEngine::kTickMs);
            form->FadeTimer();
        }
    }

    int gridRows() { return child<QTableView>("DBGridTitles")->model()->rowCount(); }

    DjFixture fx{library()};
    ScriptedDialogs prompter;
    std::unique_ptr<LibraryFilter> filter;
    std::unique_ptr<TCartForm> form;
};

TEST_F(CartFormGui, LoadsASlotFromTheGridStartsItWithF1AndShowsTheFadeIn)
{
    ASSERT_TRUE(fx.engine->activated());
    auto* grid = child<QTableView>("DBGridTitles");
    ASSERT_EQ(gridRows(), 3);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    auto* slot1 = child<QLabel>("PanelCart1");
    QTest::mouseClick(slot1, Qt::LeftButton);
    EXPECT_EQ(slot1->text(), "Morning Light 00:00:30");

    QTest::keyClick(child<QLineEdit>("EdFilterText"), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(fx.engine->slot(1).deck, 1);
    tick(10);
    EXPECT_EQ(child<QSlider>("VrScrollBarPlayer1")->value(), 200);
    EXPECT_EQ(child<LedNumber>("VrNum1")->value(), 20);
    EXPECT_EQ(slot1->text(), "Morning Light 00:00:29");
    EXPECT_EQ(child<QLabel>("PanelArtist")->text(), "Ann Arbor");
    EXPECT_EQ(child<QLineEdit>("MaskEditCuePoint")->text(), "00:00:29");
    EXPECT_FALSE(child<QPushButton>("VrDemoButtonLoad")->isEnabled());

    // A right click cannot clear a playing slot; a left click fades it at ManFade.
    QTest::mouseClick(slot1, Qt::RightButton);
    EXPECT_EQ(slot1->text(), "Morning Light 00:00:29");
    QTest::mouseClick(slot1, Qt::LeftButton);
    tick(40);
    EXPECT_EQ(fx.engine->slot(1).look, SlotLook::Played);
    QTest::mouseClick(slot1, Qt::RightButton);
    EXPECT_EQ(slot1->text(), "Playlist Slot 1 Empty");
}

TEST_F(CartFormGui, LetterButtonsSearchAndResetFilterTheGrid)
{
    QTest::mouseClick(child<QPushButton>("VrDemoButtonB"), Qt::LeftButton);
    EXPECT_EQ(gridRows(), 2);
    child<QLineEdit>("EdFilterText")->setText("Mor");
    QTest::mouseClick(child<QPushButton>("VrDemoButtonSearch"), Qt::LeftButton);
    EXPECT_EQ(gridRows(), 1);
    EXPECT_EQ(fx.data->MPDATA()->filter().text(), "(ARTIST='Mor*') or (TITLE='Mor*')");
    QTest::mouseClick(child<QPushButton>("VrDemoButtonReset"), Qt::LeftButton);
    EXPECT_EQ(gridRows(), 3);
    EXPECT_TRUE(child<QLineEdit>("EdFilterText")->text().isEmpty());
}

TEST_F(CartFormGui, InfoShowsTheGridsCurrentItem)
{
    auto* grid = child<QTableView>("DBGridTitles");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QString shownArtist;
    clickInModalLater("VrDemoButtonOK", [&](QWidget* dialog) {
        shownArtist = static_cast<TInfoForm*>(dialog)->shown("ARTIST");
    });
    QTest::mouseClick(child<QPushButton>("VrDemoButtonInfo"), Qt::LeftButton);
    EXPECT_EQ(shownArtist, "Bob Beat");
}

TEST_F(CartFormGui, ExitConfirmedWritesTheSettingsFileAndCloses)
{
    prompter.answerConfirm(false).answerConfirm(true);
    auto* exit = child<QPushButton>("VrDemoButtonExit");
    const QString settings = QDir(fx.dataFolder()).filePath("djdefaults.ini");
    QTest::mouseClick(exit, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(settings));
    EXPECT_TRUE(form->isVisible());
    QTest::mouseClick(exit, Qt::LeftButton);
    EXPECT_EQ(linefile::read(settings).size(), 146);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(CartFormGui, OnAirSetupShowsTheDesignValuesFirstAndItsDropLevelTakesEffect)
{
    QStringList shown;
    clickInModalLater("VrDemoButtonExit", [&](QWidget* dialog) {
        const auto* defaults = static_cast<TDefaultsForm*>(dialog);
        shown << QString::number(defaults->ManFade()->value())
              << QString::number(defaults->DropFade()->value())
              << QString::number(defaults->Drop()->value());
    });
    EXPECT_EQ(fx.engine->settings().drop, 80);
    QTest::mouseClick(child<QPushButton>("VrDemoButton2"), Qt::LeftButton);
    EXPECT_EQ(shown, (QStringList{"3", "3", "70"}));
    EXPECT_EQ(fx.engine->settings().drop, 70);
    EXPECT_EQ(child<QSlider>("VrSliderCart")->value(), 700);
    EXPECT_EQ(linefile::read(QDir(fx.dataFolder()).filePath("djdefaults.ini")).value(2), "70");
}

} // namespace
} // namespace kelvo::test
