#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The About box: created for each showing and destroyed afterwards.
class TFormAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);

    QLabel *LabelProductName = nullptr;
    QLabel *NoticeLabel = nullptr;
    QPushButton *Button1 = nullptr;
};
