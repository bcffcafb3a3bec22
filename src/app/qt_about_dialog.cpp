#include "app/qt_about_dialog.h"

#include "app/about_box.h"

namespace tv::app {

void QtAboutDialog::show()
{
    AboutBox box(m_owner, m_openLink);
    box.exec();
}

} // namespace tv::app
