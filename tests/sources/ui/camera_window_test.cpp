#include <gtest/gtest.h>

#include "test_support.h"

#include <QApplication>
#include <QPushButton>

#include "sources/ui/camera_window.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;

TEST(CameraWindow, WithoutACameraItSaysSoInTheWindow)
{
    // This machine has no camera, as most build machines have none.
    Workspace workspace;
    test::RecordingNavigator navigator;
    CameraWindow window(workspace, navigator);
    EXPECT_EQ(window.objectName(), QStringLiteral("Form_camera0"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("カメラ撮影"));
    EXPECT_EQ(test::findControl<QPushButton>(&window, "Button1")->text(), QStringLiteral("切り替え"));
    EXPECT_EQ(test::findControl<QPushButton>(&window, "Button2")->text(), QStringLiteral("撮影"));
    EXPECT_FALSE(window.captureCreated()); // nothing of the camera is loaded before it is needed

    window.show();
    // Showing returns at once; the camera is looked for after the window painted.
    EXPECT_FALSE(window.captureCreated());
    EXPECT_EQ(window.statusText(), QStringLiteral("カメラを起動しています…"));
    test::waitFor([&] { return window.statusText() == QStringLiteral("カメラが見つかりません"); }, 120000);
    EXPECT_EQ(window.statusText(), QStringLiteral("カメラが見つかりません"));
    EXPECT_TRUE(window.captureCreated());
    EXPECT_FALSE(test::findControl<QPushButton>(&window, "Button1")->isEnabled());
    EXPECT_FALSE(test::findControl<QPushButton>(&window, "Button2")->isEnabled());
    window.takePhoto();
    window.switchCamera();
    EXPECT_TRUE(navigator.calls.isEmpty());

    // Shown again, it says the same at once.
    window.hide();
    window.show();
    EXPECT_EQ(window.statusText(), QStringLiteral("カメラが見つかりません"));
    window.close();
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showGuide")});
}
