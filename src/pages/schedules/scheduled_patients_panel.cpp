/*
 * Lists the model's current page of scheduled patients in a table, with a check box and action
 * buttons in each row, or an empty state when there are none. Ticks and paging go straight to the
 * model, while requests for details, staging, archiving and the like leave as signals carrying the
 * patient. render() brings the widgets in line with the model and calls rebuildRows() only when
 * the data revision has moved. The panel doesn't connect to the model's changed() signal itself,
 * so its owner has to call render() after a change.
 */
#include "pages/schedules/scheduled_patients_panel.h"

#include "core/format/format.h"
#include "pages/schedules/schedule_values.h"
#include "pages/schedules/schedules_model.h"
#include "ui/empty_state.h"
#include "ui/theme.h"
#include "ui/table_cell_delegates.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

// The header labels, the widths and the items added in rebuildRows() all follow this order.
// ColumnCount stays last so that it equals the number of columns, 7 here; a new column needs an
// entry in each of those lists.
enum Column { TickColumn, NameColumn, RecordColumn, TotalColumn, UpcomingColumn, NextColumn, ActionColumn, ColumnCount };
constexpr int rowHeight = 54;
constexpr Icons::Code archiveIcon = 0xe149; // archive

// The view stretches an index widget over its whole cell, so the content sits in a holder whose
// layout keeps it aligned. Vertical centring is added to whatever alignment the caller passes. The
// holder becomes the content's parent.
QWidget *cellHolder(QWidget *content, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    row->addWidget(content, 0, alignment | Qt::AlignVCenter);
    return holder;
}

} // namespace

ScheduledPatientsPanel::ScheduledPatientsPanel(SchedulesModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_stack(new QStackedWidget)
    , m_empty(new EmptyState(u"Pasien terjadwal belum ditemukan"_s,
                             u"Cari nama pasien atau No. RM untuk melihat seluruh jadwal pasien dengan lebih cepat."_s,
                             Icons::People))
    , m_listView(new QWidget)
    , m_total(new QLabel)
    , m_manage(Theme::tonalButton(QString(), archiveIcon))
    , m_pageLabel(new QLabel)
    , m_table(new QTableView)
    , m_rows(new QStandardItemModel(0, ColumnCount, this))
    , m_selectAll(new QCheckBox)
    , m_previous(Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft))
    , m_next(Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight))
{
    setObjectName(u"scheduledPatientsPanel"_s);
    m_empty->setObjectName(u"patientsEmpty"_s);
    m_total->setObjectName(u"patientTotal"_s);
    m_total->setFont(Theme::body(14, 800));
    m_manage->setObjectName(u"manageSelectedButton"_s);
    m_pageLabel->setObjectName(u"patientPageLabel"_s);
    m_pageLabel->setFont(Theme::body(13, 700));
    m_previous->setObjectName(u"previousPageButton"_s);
    m_next->setObjectName(u"nextPageButton"_s);
    m_next->setLayoutDirection(Qt::RightToLeft);

    m_rows->setHorizontalHeaderLabels({QString(), u"Pasien"_s, u"No. RM"_s, u"Total Jadwal"_s, u"Jadwal Mendatang"_s,
                                       u"Jadwal Berikutnya"_s, u"Aksi"_s});
    m_table->setObjectName(u"patientsTable"_s);
    m_table->setAccessibleName(u"Pasien terjadwal"_s);
    // Comes before the widths are set, since a header without a model has no sections to resize.
    m_table->setModel(m_rows);
    TableCells::setUpList(m_table, rowHeight);
    const int widths[] = {48, 230, 110, 110, 150, 190, 520};
    for (int column = 0; column < ColumnCount; ++column)
        m_table->setColumnWidth(column, widths[column]);
    // The last column takes what the others leave: they start at 838 pixels together, so a
    // viewport 1400 wide gives the actions 562.
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->viewport()->installEventFilter(this);

    // The select-all box sits on the header over the tick column; it is a real box that the
    // keyboard reaches.
    m_selectAll->setParent(m_table->horizontalHeader());
    m_selectAll->setObjectName(u"selectAllPatients"_s);
    m_selectAll->setAccessibleName(u"Pilih semua pasien di halaman ini"_s);
    m_selectAll->setToolTip(u"Pilih semua pasien di halaman ini"_s);
    // clicked() isn't emitted by setChecked(), so render() can set the box without changing the
    // selection.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool checked) { m_model->setPageSelected(checked); });
    // The box is in no layout, so it has to be moved by hand when the header's sections or
    // geometry change.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeSelectAll(); });
    connect(m_table->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { placeSelectAll(); });

    connect(m_manage, &QPushButton::clicked, this, [this] { Q_EMIT archiveRequested(m_model->selectedPatients()); });
    connect(m_previous, &QPushButton::clicked, this, [this] { m_model->showPatientPage(m_model->patientPage() - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_model->showPatientPage(m_model->patientPage() + 1); });
    // Table row n is patient n of the model, as rebuildRows() adds them in that order. Clicks on
    // the bare parts of an index widget fall through to the table, which is why the tick and
    // action columns are left out.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // A click elsewhere in a row opens the patient's schedules.
        if (index.column() != TickColumn && index.column() != ActionColumn)
            Q_EMIT detailRequested(m_model->patientRows().value(index.row()));
    });

    auto *summary = new QHBoxLayout;
    summary->setSpacing(12);
    summary->addWidget(m_total);
    summary->addWidget(m_manage);
    summary->addStretch(1);
    summary->addWidget(m_pageLabel);
    auto *pager = new QHBoxLayout;
    pager->addWidget(m_previous);
    pager->addStretch(1);
    pager->addWidget(m_next);
    auto *list = new QVBoxLayout(m_listView);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    list->addLayout(summary);
    list->addWidget(m_table, 1);
    list->addLayout(pager);

    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_listView);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
}

// Centres the box in the tick section: with the section at 0, 48 wide, and a box 20 wide, left is
// 0 + (48 - 20) / 2 = 14.
void ScheduledPatientsPanel::placeSelectAll()
{
    QHeaderView *header = m_table->horizontalHeader();
    const QSize size = m_selectAll->sizeHint();
    const int left = header->sectionViewportPosition(TickColumn) + (header->sectionSize(TickColumn) - size.width()) / 2;
    m_selectAll->setGeometry(left, (header->height() - size.height()) / 2, size.width(), size.height());
}

bool ScheduledPatientsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::ContextMenu) {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        // The event was sent to the viewport, so its position is already in the coordinates
        // indexAt() expects. Below the last row the index is invalid and the event goes on to the
        // base class.
        const QModelIndex index = m_table->indexAt(menu->pos());
        if (index.isValid()) {
            Q_EMIT contextMenuRequested(m_model->patientRows().value(index.row()), menu->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScheduledPatientsPanel::render()
{
    // A change of selection doesn't move the revision, so the check boxes and the keyboard focus
    // in them survive it. An answer stored by the model does move it, whichever mode it was for.
    if (m_builtRevision != m_model->dataRevision())
        rebuildRows();
    const QList<QJsonObject> &patients = m_model->patientRows();
    m_stack->setCurrentWidget(patients.isEmpty() ? static_cast<QWidget *>(m_empty) : m_listView);
    m_total->setText(QString::number(m_model->patientTotal()) + u" pasien terjadwal"_s);
    const int selected = m_model->selectedCount();
    m_manage->setText(u"Kelola "_s + QString::number(selected) + u" pasien dipilih"_s);
    m_manage->setVisible(selected > 0);
    m_pageLabel->setText(u"Halaman "_s + QString::number(m_model->patientPage()) + u" / "_s +
                         QString::number(m_model->patientPages()) + u" \u00B7 10 data/halaman"_s);
    for (int row = 0; row < m_ticks.size() && row < patients.size(); ++row)
        m_ticks.at(row)->setChecked(m_model->isPatientSelected(SchedulesModel::patientKey(patients.at(row))));
    m_selectAll->setChecked(m_model->isPageSelected());
    // The list stays visible during a load, and patientPage() moves only when the answer is
    // stored, so a second quick click on Next would ask for the same page again.
    m_previous->setEnabled(!m_model->isLoading() && m_model->patientPage() >= 2);
    m_next->setEnabled(!m_model->isLoading() && m_model->patientPage() < m_model->patientPages());
    placeSelectAll();
}

void ScheduledPatientsPanel::rebuildRows()
{
    m_builtRevision = m_model->dataRevision();
    // The view discards the index widgets of removed rows, so the pointers in m_ticks have to go
    // with them.
    m_rows->removeRows(0, m_rows->rowCount());
    m_ticks.clear();
    const QList<QJsonObject> patients = m_model->patientRows();
    for (int row = 0; row < patients.size(); ++row) {
        const QJsonObject &patient = patients.at(row);
        const QString name = compactName(patient.value(u"patient_name_snapshot"_s));
        const QString next = valueText(patient.value(u"next_schedule_date"_s)).trimmed();
        const auto item = [](const QString &text, bool bold = false) {
            auto *cell = new QStandardItem(text);
            if (bold)
                cell->setFont(Theme::body(14, 800));
            return cell;
        };
        // The row has to exist before setIndexWidget() below, which needs a valid index. The tick
        // and action cells get empty items, as their widgets cover them.
        m_rows->appendRow({item(QString()), item(name, true), item(compactName(patient.value(u"no_rm"_s))),
                           item(QString::number(intValue(patient.value(u"total_schedules"_s)))),
                           item(QString::number(intValue(patient.value(u"upcoming_count"_s)))),
                           item(next.isEmpty() ? u"-"_s
                                               : dayNameId(QJsonValue(next)) + u", "_s + fmtDate(QJsonValue(next))),
                           item(QString())});

        auto *tick = new QCheckBox;
        tick->setObjectName(u"patientTick"_s);
        tick->setAccessibleName(u"Pilih "_s + name);
        // The lambda captures a copy of the patient, as do those of the buttons below, so a row's
        // controls keep to the patient they were made for even after the model's rows are
        // replaced.
        connect(tick, &QCheckBox::clicked, this,
                [this, patient](bool checked) { m_model->setPatientSelected(patient, checked); });
        m_table->setIndexWidget(m_rows->index(row, TickColumn), cellHolder(tick, Qt::AlignHCenter));
        m_ticks.append(tick);

        auto *actions = new QWidget;
        auto *buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(8, 0, 8, 0);
        buttons->setSpacing(6);
        auto *view = Theme::outlinedButton(u"Lihat Jadwal"_s, Icons::Visibility);
        view->setObjectName(u"viewSchedulesButton"_s);
        view->setAccessibleName(u"Lihat Jadwal "_s + name);
        connect(view, &QPushButton::clicked, this, [this, patient] { Q_EMIT detailRequested(patient); });
        auto *stage = Theme::outlinedButton(u"Validasi"_s, Icons::Assignment);
        stage->setObjectName(u"stagePatientButton"_s);
        stage->setAccessibleName(u"Validasi "_s + name);
        // Staging works on a plan, so the button needs a plan id of at least 1.
        stage->setEnabled(intValue(patient.value(u"latest_schedule_plan_id"_s)) >= 1);
        connect(stage, &QPushButton::clicked, this, [this, patient] { Q_EMIT stagingRequested(patient); });
        auto *archive = Theme::iconButton(archiveIcon, u"Pilih / arsipkan jadwal pasien"_s);
        archive->setObjectName(u"archivePatientButton"_s);
        archive->setAccessibleName(u"Pilih / arsipkan jadwal "_s + name);
        // Uses the same signal as the button for ticked patients, with a list of just this one,
        // whatever is ticked.
        connect(archive, &QToolButton::clicked, this, [this, patient] { Q_EMIT archiveRequested({patient}); });
        auto *continuation = Theme::filledButton(u"Lanjut Paket"_s, Icons::EventAvailable);
        continuation->setObjectName(u"continuePatientButton"_s);
        continuation->setAccessibleName(u"Lanjut Paket "_s + name);
        connect(continuation, &QPushButton::clicked, this, [this, patient] { Q_EMIT continuationRequested(patient); });
        for (QWidget *button : {static_cast<QWidget *>(view), static_cast<QWidget *>(stage),
                                static_cast<QWidget *>(archive), static_cast<QWidget *>(continuation)})
            buttons->addWidget(button);
        buttons->addStretch(1);
        m_table->setIndexWidget(m_rows->index(row, ActionColumn), actions);
    }
}

} // namespace schedules
