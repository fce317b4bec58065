#pragma once
#include <QWidget>

#include "sources/name_request.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hanko::ui {

// The editor's name panel: the request values of a new design from a name
// (size, typeface, direction, surname, given name) and its "ＯＫ".
class NamePanel : public QWidget {
    Q_OBJECT
    // Controls; their designer names are their objectNames.
    QLabel *sizeLabel_ = nullptr, *typefaceLabel_ = nullptr, *directionLabel_ = nullptr, *surnameLabel_ = nullptr, *givenNameLabel_ = nullptr;
    QComboBox *typefaceList_ = nullptr, *directionList_ = nullptr;
    QLineEdit *surnameEdit_ = nullptr, *givenNameEdit_ = nullptr;
    QPushButton *okButton_ = nullptr;

public:
    explicit NamePanel(QWidget *parent = nullptr);

    // Shows the editor's size list in the panel (the list stays the editor's).
    void showSizeList(QComboBox *sizeList);

    // The name, typeface and direction entered (the size item is the size list's).
    NameRequest request() const;
    void setRequest(const NameRequest &request);

signals:
    void okPressed(); // "ＯＫ"

private:
    QGridLayout *grid_ = nullptr;
};

} // namespace hanko::ui
