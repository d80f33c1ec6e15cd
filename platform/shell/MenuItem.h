#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {

// One item of the shared menu model: a top-level menu, a submenu, a command or a separator.
// Every window shows the same model in its own menu bar, so a state set here shows everywhere.
class MenuItem : public QObject {
    Q_OBJECT
public:
    enum class Kind { Plain, Separator, Quit, ApplicationMenu };

    explicit MenuItem(const QString& name = QString(), const QString& text = QString(), Kind kind = Kind::Plain);
    ~MenuItem() override;

    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The design's shortcut text, such as "Cmd+N" or "Cmd+Control+F"; "" for none.
    const QString& shortcut() const { return shortcut_; }
    void setShortcut(const QString& shortcut);
    Kind kind() const { return kind_; }
    bool isSeparator() const { return kind_ == Kind::Separator || text_ == QLatin1String("-"); }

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
    MenuItem* child(const QString& name) const;
    int count() const { return children_.size(); }
    MenuItem* item(int index) const { return children_.value(index); }
    const QList<MenuItem*>& children() const { return children_; }
    MenuItem* parentItem() const { return parent_; }

    // The item's own action when chosen; true means handled (no handler is looked up then).
    virtual bool action() { return false; }
    // Items with an action of their own (Window-menu entries) are enabled without a handler.
    virtual bool hasOwnAction() const { return false; }

Q_SIGNALS:
    void stateChanged(platform::MenuItem* item);
    void childrenChanged(platform::MenuItem* item);

private:
    QString name_;
    QString text_;
    QString shortcut_;
    Kind kind_;
    bool autoEnabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool enabled_ = true;
    QList<MenuItem*> children_;
    MenuItem* parent_ = nullptr;
};

// The root of a menu model: its children are the top-level menus.
class MenuModel : public MenuItem {
    Q_OBJECT
public:
    MenuModel() : MenuItem(QStringLiteral("MenuBar")) {}
    // Any item of the tree by name, depth first; null when there is none.
    MenuItem* find(const QString& name) const;
    QList<MenuItem*> allItems() const;
};

} // namespace platform
