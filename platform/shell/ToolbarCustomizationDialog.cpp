/*
 * Builds the customisation dialog from a toolbar's allowed, current and default identifier lists
 * and edits only its own right-hand list; the toolbar is queried, never changed, and the caller
 * reads the result through arrangement(). Each list entry keeps its identifier under a private
 * item role, so the shown text and icon can differ from it. Changes to either list's current row
 * end in updateButtons, which applies the same duplicate rule as addChosen.
 */
#include "platform/shell/ToolbarCustomizationDialog.h"

#include "platform/base/Localization.h"
#include "platform/shell/CustomizableToolbar.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {
// Identifiers live in this role rather than in the item text, because the separator shows a
// translated word, not its identifier.
constexpr int kIdentifierRole = Qt::UserRole + 1;

// The dialog's texts in the user's language, from the application's translations.
QString text(const char* key, const char* english)
{
    return Localization::lookup(QLatin1String(key), QLatin1String(english));
}
} // namespace

ToolbarCustomizationDialog::ToolbarCustomizationDialog(CustomizableToolbar* toolbar, QWidget* parent)
    : QDialog(parent), toolbar_(toolbar)
{
    setWindowTitle(text("CustomizableToolbar.title", "Customize Toolbar"));
    allowed_ = new QListWidget(this);
    allowed_->setObjectName(QStringLiteral("allowedItems"));
    arranged_ = new QListWidget(this);
    arranged_->setObjectName(QStringLiteral("toolbarItems"));
    // Each allowed item once, the separator too, however often the toolbar's list names it.
    QStringList offered;
    for (const QString& id : toolbar->allowedItemIdentifiers()) {
        if (!offered.contains(id)) offered << id;
    }
    for (const QString& id : offered) allowed_->addItem(makeEntry(id));

    add_ = new QPushButton(text("CustomizableToolbar.add", "Add"), this);
    remove_ = new QPushButton(text("CustomizableToolbar.remove", "Remove"), this);
    up_ = new QPushButton(text("CustomizableToolbar.moveUp", "Move Up"), this);
    down_ = new QPushButton(text("CustomizableToolbar.moveDown", "Move Down"), this);
    defaults_ = new QPushButton(text("CustomizableToolbar.defaultSet", "Default Set"), this);
    connect(add_, &QPushButton::clicked, this, &ToolbarCustomizationDialog::addChosen);
    connect(remove_, &QPushButton::clicked, this, &ToolbarCustomizationDialog::removeChosen);
    connect(up_, &QPushButton::clicked, this, [this] { moveChosen(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { moveChosen(1); });
    connect(defaults_, &QPushButton::clicked, this, &ToolbarCustomizationDialog::restoreDefault);
    connect(allowed_, &QListWidget::currentRowChanged, this, &ToolbarCustomizationDialog::updateButtons);
    connect(arranged_, &QListWidget::currentRowChanged, this, &ToolbarCustomizationDialog::updateButtons);
    // A double-click adds whatever is the current allowed item; addChosen ignores the item the
    // signal passes.
    connect(allowed_, &QListWidget::itemDoubleClicked, this, &ToolbarCustomizationDialog::addChosen);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* middle = new QVBoxLayout();
    middle->addStretch();
    for (QPushButton* b : {add_, remove_, up_, down_, defaults_}) middle->addWidget(b);
    middle->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(text("CustomizableToolbar.items", "Items"), this), 0, 0);
    grid->addWidget(new QLabel(text("CustomizableToolbar.toolbar", "Toolbar"), this), 0, 2);
    grid->addWidget(allowed_, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(arranged_, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 3);

    // This comes last because fill calls updateButtons, which needs every button created above.
    fill(toolbar->itemIdentifiers());
}

// Each entry shows the control that the toolbar makes for it, drawn once.
QListWidgetItem* ToolbarCustomizationDialog::makeEntry(const QString& identifier)
{
    auto* entry = new QListWidgetItem();
    entry->setData(kIdentifierRole, identifier);
    if (identifier == CustomizableToolbar::separatorIdentifier()) {
        entry->setText(text("CustomizableToolbar.separator", "Separator"));
        return entry;
    }
    entry->setText(identifier);
    // Adjusting the size first gives the grab the control's preferred size; the control is deleted
    // right after, so only its picture stays in the list.
    if (QWidget* control = toolbar_->itemForItemIdentifier(identifier, false)) {
        control->adjustSize();
        entry->setIcon(QIcon(control->grab()));
        delete control;
    }
    return entry;
}

void ToolbarCustomizationDialog::fill(const QStringList& identifiers)
{
    // clear() deletes the earlier entries, so restoring the defaults discards all edits.
    arranged_->clear();
    for (const QString& id : identifiers) arranged_->addItem(makeEntry(id));
    updateButtons();
}

QStringList ToolbarCustomizationDialog::arrangement() const
{
    QStringList out;
    for (int i = 0; i < arranged_->count(); ++i) out << arranged_->item(i)->data(kIdentifierRole).toString();
    return out;
}

void ToolbarCustomizationDialog::addChosen()
{
    const QListWidgetItem* chosen = allowed_->currentItem();
    if (!chosen) return;
    const QString id = chosen->data(kIdentifierRole).toString();
    // Rejects a second copy of any item but the separator, which may appear any number of times.
    if (id != CustomizableToolbar::separatorIdentifier() && arrangement().contains(id)) return;
    // With row 2 chosen the entry goes in at 3; with no chosen row (-1) it is appended. Making it
    // current lets successive adds keep their order.
    const int at = arranged_->currentRow() >= 0 ? arranged_->currentRow() + 1 : arranged_->count();
    arranged_->insertItem(at, makeEntry(id));
    arranged_->setCurrentRow(at);
    updateButtons();
}

void ToolbarCustomizationDialog::removeChosen()
{
    const int row = arranged_->currentRow();
    if (row < 0) return;
    // takeItem hands the entry back to the caller, so it is deleted here.
    delete arranged_->takeItem(row);
    updateButtons();
}

void ToolbarCustomizationDialog::moveChosen(int step)
{
    const int row = arranged_->currentRow();
    const int to = row + step;
    // Row 0 with step -1 gives -1, and the last row with step 1 gives count; both are ignored, as
    // is an empty choice.
    if (row < 0 || to < 0 || to >= arranged_->count()) return;
    QListWidgetItem* entry = arranged_->takeItem(row);
    arranged_->insertItem(to, entry);
    // Making the moved entry current lets repeated Up or Down presses keep moving the same item.
    arranged_->setCurrentRow(to);
}

void ToolbarCustomizationDialog::restoreDefault()
{
    fill(toolbar_->defaultItemIdentifiers());
}

void ToolbarCustomizationDialog::updateButtons()
{
    const QListWidgetItem* chosen = allowed_->currentItem();
    const QString id = chosen ? chosen->data(kIdentifierRole).toString() : QString();
    // This is the same test as addChosen, so Add is disabled exactly when adding would be
    // rejected.
    add_->setEnabled(chosen && (id == CustomizableToolbar::separatorIdentifier() || !arrangement().contains(id)));
    remove_->setEnabled(arranged_->currentRow() >= 0);
    up_->setEnabled(arranged_->currentRow() > 0);
    // With 3 entries, Down is enabled for rows 0 and 1 only; Up needs a row above 0.
    down_->setEnabled(arranged_->currentRow() >= 0 && arranged_->currentRow() < arranged_->count() - 1);
}

} // namespace platform
