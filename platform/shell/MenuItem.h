#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

namespace platform {

// One item of the shared menu model: a top-level menu, a submenu, a command or a separator.
// Every window shows the same model in its own menu bar, with actions of its own for the items, so
// a state set here shows everywhere. An item is known to code by its id, a value of the owner's
// enumeration of item names (fixed at compile time); its name is the text form of that id.
class MenuItem : public QObject {
    Q_OBJECT
public:
    enum class Kind { Plain, Separator, Quit, ApplicationMenu };
    // The standard editing command that an Edit item performs on the focused text control.
    enum class EditCommand { None, Undo, Cut, Copy, Paste, Clear, SelectAll };
    static constexpr int kNoId = -1;

    explicit MenuItem(const QString& name = QString(), const QString& text = QString(), Kind kind = Kind::Plain);
    ~MenuItem() override;

    int id() const { return id_; }
    void setId(int id) { id_ = id; }
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The design's shortcut text, such as "Cmd+N" or "Cmd+Control+F"; "" for none.
    const QString& shortcut() const { return shortcut_; }
    void setShortcut(const QString& shortcut);
    // The Linux key binding of the shortcut text (empty for none).
    const QKeySequence& keys() const { return keys_; }
    Kind kind() const { return kind_; }
    bool isSeparator() const { return kind_ == Kind::Separator || text_ == QLatin1String("-"); }

    // A checkable item shows a check box (or a radio mark in an exclusive group) in every state;
    // any other item shows a mark only while checked.
    bool checkable() const { return checkable_; }
    void setCheckable(bool on) { checkable_ = on; }
    // Items with the same group number above 0 exclude each other: at most one is checked.
    int exclusiveGroup() const { return exclusiveGroup_; }
    void setExclusiveGroup(int group) { exclusiveGroup_ = group; }
    EditCommand editCommand() const { return editCommand_; }
    void setEditCommand(EditCommand command) { editCommand_ = command; }

    bool autoEnabled() const { return autoEnabled_; }
    void setAutoEnabled(bool on) { autoEnabled_ = on; }
    bool visible() const { return visible_; }
    void setVisible(bool on);
    bool checked() const { return checked_; }
    void setChecked(bool on);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    // Children, in order.
    void addMenu(MenuItem* child);           // takes ownership
    void removeMenu(MenuItem* child);        // releases ownership (the caller deletes it)
    int count() const { return children_.size(); }
    MenuItem* item(int index) const { return children_.value(index); }
    const QList<MenuItem*>& children() const { return children_; }
    MenuItem* parentItem() const { return parent_; }

    // The item's own action when chosen; true means handled (no handler is looked up then).
    virtual bool action() { return false; }
    // Items with an action of their own (Window-menu entries) are enabled without a handler.
    virtual bool hasOwnAction() const { return false; }

    // The key binding for a design shortcut text ("Cmd+N" is Ctrl+N; "Cmd+Control+F" is F11).
    static QKeySequence keySequenceFor(const QString& shortcutText);

Q_SIGNALS:
    void stateChanged(platform::MenuItem* item);
    void childrenChanged(platform::MenuItem* item);

private:
    int id_ = kNoId;
    QString name_;
    QString text_;
    QString shortcut_;
    QKeySequence keys_;
    Kind kind_;
    bool checkable_ = false;
    int exclusiveGroup_ = 0;
    EditCommand editCommand_ = EditCommand::None;
    bool autoEnabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool enabled_ = true;
    QList<MenuItem*> children_;
    MenuItem* parent_ = nullptr;
};

} // namespace platform
