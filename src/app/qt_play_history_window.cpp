#include "app/qt_play_history_window.h"

#include "platform/qt/qt_text.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace tv::app {
namespace {

using history::Day;
using history::PlayHistoryBrowser;
using history::PlayRow;
using platform::qt::fromBytes;
using platform::qt::toBytes;

struct Format {
    QLatin1String caption;
    history::ReportFormat format;
};

constexpr std::array<Format, 3> kFormats{{
    {QLatin1String("CSV"), history::ReportFormat::Csv},
    {QLatin1String("SoundExchange"), history::ReportFormat::SoundExchange},
    {QLatin1String("JSON"), history::ReportFormat::Json},
}};

constexpr std::array<const char*, 7> kColumns{"Start", "Length", "Artist", "Title", "Album", "Listeners",
                                              "Published to"};

QDate dateOf(Day day)
{
    return {static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
            static_cast<int>(static_cast<unsigned>(day.day()))};
}

Day dayOf(const QDate& date)
{
    return Day{std::chrono::year{date.year()}, std::chrono::month{static_cast<unsigned>(date.month())},
               std::chrono::day{static_cast<unsigned>(date.day())}};
}

QDateEdit* dayBox(QWidget& parent, Day day, const QString& name)
{
    auto* box = new QDateEdit(dateOf(day), &parent);
    box->setObjectName(name);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    return box;
}

// The dialog as one piece: its widgets and what each does.
class PlayHistoryDialog final : public QDialog {
public:
    PlayHistoryDialog(QWidget* owner, PlayHistoryBrowser& browser) : QDialog(owner), m_browser(browser)
    {
        setWindowTitle(QStringLiteral("Play History"));
        m_from = dayBox(*this, browser.today(), QStringLiteral("from"));
        m_to = dayBox(*this, browser.today(), QStringLiteral("to"));
        m_filter = new QLineEdit(this);
        m_filter->setObjectName(QStringLiteral("filter"));
        m_filter->setPlaceholderText(QStringLiteral("Artist, title, album, label, ISRC..."));
        m_filter->setClearButtonEnabled(true);
        m_table = new QTableWidget(0, static_cast<int>(kColumns.size()), this);
        m_table->setObjectName(QStringLiteral("plays"));
        QStringList headers;
        for (const char* column : kColumns)
            headers << QString::fromLatin1(column);
        m_table->setHorizontalHeaderLabels(headers);
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_table->verticalHeader()->setVisible(false);
        m_table->horizontalHeader()->setStretchLastSection(true);
        m_status = new QLabel(this);
        m_status->setObjectName(QStringLiteral("status"));
        m_format = new QComboBox(this);
        m_format->setObjectName(QStringLiteral("format"));
        for (const Format& format : kFormats)
            m_format->addItem(format.caption);
        auto* exportButton = new QPushButton(QStringLiteral("&Export..."), this);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);

        auto* days = new QHBoxLayout;
        for (const auto& [caption, box] : {std::pair{QStringLiteral("&From"), static_cast<QWidget*>(m_from)},
                                           {QStringLiteral("&To"), m_to},
                                           {QStringLiteral("F&ilter"), m_filter}}) {
            auto* label = new QLabel(caption, this);
            label->setBuddy(box);
            days->addWidget(label);
            days->addWidget(box, box == m_filter ? 1 : 0);
        }
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(m_status, 1);
        bottom->addWidget(m_format);
        bottom->addWidget(exportButton);
        bottom->addWidget(buttons);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(days);
        layout->addWidget(m_table, 1);
        layout->addLayout(bottom);
        resize(900, 480);

        connect(m_from, &QDateEdit::dateChanged, this, [this] { load(); });
        connect(m_to, &QDateEdit::dateChanged, this, [this] { load(); });
        connect(m_filter, &QLineEdit::textChanged, this, [this] { list(); });
        connect(exportButton, &QPushButton::clicked, this, [this] { exportPlays(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        load();
    }

private:
    void load()
    {
        m_error = fromBytes(m_browser.load(dayOf(m_from->date()), dayOf(m_to->date())));
        list();
    }

    void list()
    {
        const std::vector<PlayRow> rows = m_browser.rows(toBytes(m_filter->text()));
        m_table->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const PlayRow& row = rows[static_cast<std::size_t>(r)];
            const std::array<const std::string*, kColumns.size()> cells{
                &row.start, &row.duration, &row.artist, &row.title, &row.album, &row.listeners, &row.targets};
            for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
                auto* item = new QTableWidgetItem(fromBytes(*cells[static_cast<std::size_t>(c)]));
                if (c == 1 || c == 5)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_table->setItem(r, c, item);
            }
        }
        m_table->resizeColumnsToContents();
        m_status->setText(!m_error.isEmpty() ? m_error
                                             : rows.size() == 1 ? QStringLiteral("1 play")
                                                                : QStringLiteral("%1 plays").arg(rows.size()));
    }

    void exportPlays()
    {
        const history::ReportFormat format = kFormats[static_cast<std::size_t>(m_format->currentIndex())].format;
        QFileDialog chooser(this, QStringLiteral("Export Play History"),
                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // The same dialog everywhere, so it looks alike on every desktop.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        chooser.selectFile(fromBytes(m_browser.exportName(format)));
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
            return;
        const PlayHistoryBrowser::Export done = m_browser.exportTo(
            toBytes(m_filter->text()), format, toBytes(QDir::toNativeSeparators(chooser.selectedFiles().first())));
        QMessageBox told(done.written ? QMessageBox::Information : QMessageBox::Warning, QStringLiteral("Play History"),
                         fromBytes(done.message), QMessageBox::Ok, this);
        // A path is shown as it is, never as markup.
        told.setTextFormat(Qt::PlainText);
        told.exec();
    }

    PlayHistoryBrowser& m_browser;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_filter = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_format = nullptr;
    QString m_error;
};

} // namespace

void QtPlayHistoryWindow::show(history::PlayHistoryBrowser& browser)
{
    PlayHistoryDialog dialog(m_owner, browser);
    dialog.exec();
}

} // namespace tv::app
