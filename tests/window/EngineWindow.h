#pragma once

#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "WindowTestKit.h"
#include "browser/NetworkBrowser.h"
#include "window/Unit1.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace kestrova::test {

// A window on the real browser, its timer ticked by the test, searching a local engine.
struct EngineWindow
{
    LocalEngine engine;
    NetworkBrowser* network = nullptr;
    RecordingDesktop* desktop = nullptr;
    ManualPageTimer* clock = nullptr;
    std::unique_ptr<TForm1> form;

    bool open()
    {
        if (!engine.listen(true))
            return false;
        auto browser = std::make_unique<NetworkBrowser>();
        network = browser.get();
        auto recording = std::make_unique<RecordingDesktop>();
        desktop = recording.get();
        auto timer = std::make_unique<ManualPageTimer>();
        clock = timer.get();
        form = std::make_unique<TForm1>(std::move(browser), std::move(recording), std::move(timer));
        form->setSearchHost(engine.host());
        form->show();
        return true;
    }

    // Chooses the engine and searches as a user does: the selector by keyboard, the button by mouse; ticks
    // until the button is back.
    bool search(int engineEntry)
    {
        auto* engines = control<QComboBox>(*form, "ComboBox_Engine");
        engines->setFocus();
        while (engines->currentIndex() != engineEntry)
            QTest::keyClick(engines, engines->currentIndex() < engineEntry ? Qt::Key_Down : Qt::Key_Up);
        control<QComboBox>(*form, "ComboBox_Search")->setEditText(QStringLiteral("kestrova 下载"));
        auto* button = control<QPushButton>(*form, "Button_Search1");
        QTest::mouseClick(button, Qt::LeftButton);
        for (int tick = 0; tick < 30 && !button->isEnabled(); ++tick) {
            if (!QTest::qWaitFor([&] { return !network->Busy(); }, 30000))
                return false;
            clock->advance(3000);
        }
        return button->isEnabled() && QTest::qWaitFor([&] { return !network->Busy(); }, 30000);
    }
};

} // namespace kestrova::test
