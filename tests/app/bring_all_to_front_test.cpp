// Window > Bring All to Front: the windows end stacked in the window list's order, the front one on
// top and active.
#include "window/WindowTestSupport.h"

#include "app/App.h"

#include <QEvent>
#include <QObject>

using namespace wintest;

namespace {

// Follows the stacking as raise() changes it: each raised window goes on top.
class StackRecorder : public QObject {
public:
    QList<QWidget*> topToBottom;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ZOrderChange) {
            auto* w = static_cast<QWidget*>(watched);
            topToBottom.removeAll(w);
            topToBottom.prepend(w);
        }
        return false;
    }
};

class BringAllToFront : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        App::Startup();
    }
    void TearDown() override
    {
        App::Shutdown();
        WindowTest::TearDown();
    }
};

TEST_F(BringAllToFront, TheStackEndsInTheWindowListsOrder)
{
    for (int i = 0; i < 3; ++i) {
        auto* w = new platform::Window;
        w->resize(200, 150);
        w->show();
    }
    const QList<QWidget*> order = platform::WindowList::instance().windows();
    ASSERT_GE(order.size(), 3);

    StackRecorder stack;
    for (QWidget* w : order) w->installEventFilter(&stack);
    ASSERT_TRUE(App::instance()->_WindowMenuTuoKaikkiEteen_Action());
    for (QWidget* w : order) w->removeEventFilter(&stack);

    QList<QWidget*> visible;
    for (QWidget* w : order)
        if (w->isVisible()) visible << w;
    EXPECT_EQ(stack.topToBottom, visible);
    EXPECT_EQ(platform::WindowList::instance().at(0), order.first());
}

} // namespace
