#pragma once

#include "platform/shell/Window.h"

#include <QPointer>
#include <QString>

// The information window of one image window: lists the metadata of that window's image file.
// Sizes and positions are those of the content area, in points.
class InfoIkkuna : public platform::Window {
    Q_OBJECT
public:
    explicit InfoIkkuna(QWidget* parent = nullptr);
    ~InfoIkkuna() override;

    // The image window this window belongs to (not owned); set by the creator after placing the
    // window and before handing it the file.
    QPointer<platform::Window> KohdeIkkuna;

    // Reads and lists the metadata of the given image file.
    void TuoTiedot(const QString& file);

    void Event_Open();
    void Event_Close();

protected:
    void closing() override { Event_Close(); }
};
