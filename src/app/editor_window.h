#pragma once
#include <QMainWindow>
#include <functional>

#include "document/seal_document.h"
#include "editor/zoom.h"

class QAction;
class QBoxLayout;
class QComboBox;
class QMenu;
class QPushButton;
class QRadioButton;

namespace hanko::ui {

class CanvasWidget;
class NcSettingsPanel;
class NamePanel;
class WindowTable;

// The editor ("Tesavo"): owns the seal document and shows it on the canvas.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(WindowTable &table);

    SealDocument &document() { return doc_; }
    CanvasWidget *canvas() const { return PaintBox1; }
    ZoomList &zoom() { return zoom_; }

    // Window events.
    void FormActivate();
    void FormResize();

    // Start-up design load and exit clean-up. Button56Click throws HankoError.
    void Button57Click();
    void Button56Click();

    void MenuItem6Click(); // open
    void MenuItem7Click(); // save
    void Button15Click();  // apply the size in ComboBox2
    void Button38Click();  // white/red text toggle
    bool Button1Click();   // new design from the name panel; false when it failed (editor_new_design.cpp)
    void MenuItem1Click(); // show the name panel
    void Button16Click();  // close
    void Button73Click();  // zoom out
    void Button74Click();  // zoom in
    void MenuItem3Click(); // quit without autosave
    void MenuItem2Click(); // edit
    void ComboBox1Change();
    void selectZoom(int index);
    void handleZoom(int distance, bool begin);
    void henkei_syokika();

    // Controls, by their designer names.
    QWidget *Panel1 = nullptr, *Panel10 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr,
            *Panel11 = nullptr;
    CanvasWidget *PaintBox1 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QPushButton *Button73 = nullptr, *Button74 = nullptr, *Button16 = nullptr, *Button38 = nullptr,
                *Button58 = nullptr;
    // The NC program as generated, one line an entry; the machine window streams it.
    QStringList Nccode;
    NamePanel *Panel7 = nullptr;

    QAction *MenuItem2 = nullptr, *MenuItem3 = nullptr, *MenuItem6 = nullptr, *MenuItem7 = nullptr;

    // Engraving program and impression (editor_nc.cpp).
    void Button72Click();   // make the NC program ("コード作成" / "コード保存")
    void MenuItem23Click(); // open the settings to make a program for the machine
    void MenuItem9Click();  // open the settings to save a program
    void MenuItem14Click(); // preview on/off with the view reset
    void MenuItem32Click(); // preview on/off
    void Button51Click();   // save the impression
    void preview();         // render the impression into bmp5
    NcSettingsPanel *Panel26 = nullptr;
    QAction *MenuItem9 = nullptr, *MenuItem14 = nullptr, *MenuItem23 = nullptr, *MenuItem32 = nullptr;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildControls();
    void buildNcControls(QMenu *fileMenu, QBoxLayout *column);
    void saveImageWithDialog(const std::function<QImage()> &picture);
    void canvasPressed(QPoint pixel);
    void canvasMoved(QPoint pixel, Qt::MouseButtons buttons);
    void canvasReleased();
    void selectPen();
    void showDrawingTools(); // tool bars back, name panel away, pen, canvas fitted

    WindowTable &table_;
    SealDocument doc_;
    ZoomList zoom_;
    int paintBoxWidth_ = 0;
    double nativePinch_ = 0;
    QString openName_, saveName_;
    bool nameRequestRunning_ = false;
};

} // namespace hanko::ui
