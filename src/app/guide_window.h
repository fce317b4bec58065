#pragma once
#include <QWidget>

class QPushButton;

namespace hanko {
class Workspace;
}

namespace hanko::ui {

class Navigator;

// The guide ("モリベル"): the main window, with the numbered steps.
class GuideWindow : public QWidget {
    Q_OBJECT
public:
    GuideWindow(Workspace &workspace, Navigator &navigator);

    void openDesignFile();  // "1a.ファイルを開く": opens a design and renders its impression
    void chooseMaterial();  // "1b.印材サイズを決める"
    void enterName();       // "2a.文字を入力する"
    void importImage();     // "2b.画像データから作成する"
    void takePhoto();       // "2c.カメラ撮影から作成する"
    void editDesign();      // "3.データを加工・修正する"
    void saveDesign();      // "4.データを保存する"
    void orderEngraving();  // "5.データをアップロードし、彫刻を申し込む"
    void showCart();        // "6.ショッピングカートを確認する"
    void saveImpression();  // a click on the picture
    void printImpression(); // the picture's menu "印刷...", Ctrl+P
    // "7.アプリを終了する": saves the design for the next start, then ends the
    // program; false (with a message) when the save failed.
    bool quitApplication();

    // Eight equal rows: the two columns take three, steps 3 to 7 one each.
    void layOut();

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Controls; tests find them by their designer names (objectName).
    QPushButton *openButton_ = nullptr, *materialButton_ = nullptr, *nameButton_ = nullptr, *importButton_ = nullptr,
                *cameraButton_ = nullptr, *editButton_ = nullptr, *saveButton_ = nullptr, *orderButton_ = nullptr,
                *cartButton_ = nullptr, *quitButton_ = nullptr;
    QWidget *rightColumn_ = nullptr, *leftColumn_ = nullptr, *pictureFrame_ = nullptr;
    // The impression picture: the last rendered impression on white.
    QWidget *impressionPicture_ = nullptr;
    // The impression rendered anew, marked when the seal check finds something.
    void refreshPicture();
    Workspace &workspace_;
    Navigator &navigator_;
};

} // namespace hanko::ui
