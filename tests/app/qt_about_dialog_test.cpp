#include "app/qt_about_dialog.h"

#include "modal_driver.h"

#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace tv::app {
namespace {

using test::whenModal;

TEST(QtAboutDialogTest, AboutShowsTheProgramsBoxOverTheOwner)
{
    QWidget owner;
    QtAboutDialog about([](const std::string&) {});
    about.setOwner(&owner);
    QWidget* shownOver = nullptr;
    whenModal([&](QWidget& box) {
        shownOver = box.parentWidget();
        static_cast<QDialog&>(box).reject();
    });
    about.show();
    EXPECT_EQ(shownOver, &owner);
}

} // namespace
} // namespace tv::app
