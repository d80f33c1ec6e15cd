#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace platform {

class CustomizableToolbar;

// The customisation of a toolbar: on the left the items it allows (the separator among them), on
// the right the arrangement being made, with buttons that add, remove and move items and one that
// brings back the default arrangement. An item other than the separator stands in the arrangement
// once at most.
class ToolbarCustomizationDialog : public QDialog {
    Q_OBJECT
public:
    ToolbarCustomizationDialog(CustomizableToolbar* toolbar, QWidget* parent = nullptr);

    QStringList arrangement() const;

    QListWidget* allowedList() const { return allowed_; }
    QListWidget* arrangementList() const { return arranged_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }
    QPushButton* defaultButton() const { return defaults_; }

    // Adds the chosen allowed item after the chosen arrangement item (at the end without one).
    void addChosen();
    void removeChosen();
    void moveChosen(int step);
    void restoreDefault();

private:
    QListWidgetItem* makeEntry(const QString& identifier);
    void fill(const QStringList& identifiers);
    void updateButtons();

    CustomizableToolbar* toolbar_;
    QListWidget* allowed_ = nullptr;
    QListWidget* arranged_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* defaults_ = nullptr;
};

} // namespace platform
