/*
 * Builds the modal About box at fixed pixel positions: the product name with the build's version,
 * a notice line, and an Ok button that accepts. The box is then centred on the primary screen.
 */
#include "app/UFormAbout.h"

#include "widgets/FormFont.h"
#include "QentraVersion.h"
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TFormAbout::TFormAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    QFont f = FormFont(11);
    setFont(f);
    // Fixed at 268 by 150 pixels; the children's geometries below assume this size.
    setFixedSize(268, 150);

    // The product name carries the build's version, as --version and the
    // package do; the main window's caption is a fixed text and does not.
    LabelProductName = new QLabel(QStringLiteral("Qentra Translator ") + QLatin1String(QentraVersion), this);
    LabelProductName->setObjectName(QStringLiteral("LabelProductName"));
    QFont bold = f;
    bold.setPixelSize(13);
    bold.setBold(true);
    LabelProductName->setFont(bold);
    LabelProductName->setGeometry(26, 24, 212, 16);

    NoticeLabel = new QLabel(QStringLiteral("\u00A9 Qentra translators"), this);
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    NoticeLabel->setGeometry(26, 55, 117, 13);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(102, 112, 75, 25);
    // As the default button, Ok also answers Return, closing the box through accept.
    Button1->setDefault(true);
    Button1->setFocus();
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // Centres inside the available area: on 0,0 1920x1040 the box goes to 826,445; with no primary
    // screen Qt's own placement stays.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect avail = s->availableGeometry();
        move(avail.x() + (avail.width() - width()) / 2, avail.y() + (avail.height() - height()) / 2);
    }
}
