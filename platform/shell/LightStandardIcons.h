#pragma once

#include <QProxyStyle>

namespace platform {

// The application's style with the menu bar's and toolbar's overflow arrows drawn in code. The
// style's own arrows are picture files, and reading a picture file asks every image-format plug-in
// installed whether it reads that kind (loading each one): a cost that every window's menu bar would
// otherwise put on the path to the first window. Everything else is the underlying style's.
class LightStandardIcons : public QProxyStyle {
    Q_OBJECT
public:
    LightStandardIcons();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    QIcon horizontal_;
    QIcon vertical_;
};

} // namespace platform
