/*
 * Edits one server section directly against the settings store. EditServerSettings sets the
 * caption and the tag and runs the dialog; showing it reads the section into the boxes, and
 * closing it writes them back before exec returns. C_tag ties the two together, so it must be set
 * before the dialog is shown and stay unchanged until it closes. A guarded pointer remembers the
 * first dialog made, so that it can be used again.
 */
#include "transfer/serveroppsettform.h"

#include "env/messages.h"
#include "env/onscreen.h"
#include "transfer/serversettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>

namespace {

// A QPointer turns null by itself when the dialog is destroyed, so ServerOppsettForm never hands
// out a dangling pointer.
QPointer<TServerOppsettForm> g_programForm;

// Masks with "*" whatever the desktop's style would draw.
class StarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The hint's result is the character code the line edit draws in place of each password
        // character.
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLineEdit *box(QWidget *parent, const QRect &place)
{
    auto *edit = new QLineEdit(parent);
    edit->setGeometry(place);
    return edit;
}

QLabel *caption(QWidget *parent, const QPoint &at, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->move(at);
    label->adjustSize();
    label->setBuddy(buddy);
    return label;
}

} // namespace

TServerOppsettForm::TServerOppsettForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ServerOppsettForm"));
    setWindowTitle(QStringLiteral("Oppsett på server"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setFixedSize(449, 283);

    navn = box(this, {16, 32, 329, 21});
    server = box(this, {16, 80, 329, 21});
    mappe = box(this, {16, 128, 329, 21});
    brukernavn = box(this, {16, 184, 121, 21});
    passord = box(this, {144, 184, 121, 21});
    port = box(this, {272, 184, 65, 21});
    SSLL = new QCheckBox(QStringLiteral("SSL"), this);
    SSLL->setGeometry(352, 186, 57, 17);

    Label1 = caption(this, {16, 16}, QStringLiteral("Navn:"), navn);
    Label2 = caption(this, {16, 64}, QStringLiteral("Server:"), server);
    Label3 = caption(this, {16, 112}, QStringLiteral("Mappe:"), mappe);
    Label4 = caption(this, {16, 168}, QStringLiteral("Brukernavn:"), brukernavn);
    Label5 = caption(this, {144, 168}, QStringLiteral("Passord:"), passord);
    Label6 = caption(this, {272, 168}, QStringLiteral("Port:"), port);

    auto *maskStyle = new StarMaskStyle;
    // QWidget::setStyle does not take ownership of the style; the parent makes the password box
    // delete it.
    maskStyle->setParent(passord);
    passord->setStyle(maskStyle);
    passord->setEchoMode(QLineEdit::Password);
    passord->setToolTip(QStringLiteral("Dobbelklikk for å skjule/vise passord i klartekst"));
    // QLineEdit has no signal for a double click, so the dialog watches the box's events itself.
    passord->installEventFilter(this);

    setTabOrder(navn, server);
    setTabOrder(server, mappe);
    setTabOrder(mappe, brukernavn);
    setTabOrder(brukernavn, passord);
    setTabOrder(passord, port);
    setTabOrder(port, SSLL);

    // A dialog that EditServerSettings makes for one editing registers here as well when there is
    // no other; the pointer is null again once that dialog is gone.
    if (!g_programForm)
        g_programForm = this;
}

TServerOppsettForm::~TServerOppsettForm() = default;

void TServerOppsettForm::showEvent(QShowEvent *event)
{
    // The boxes are filled before the dialog appears, and again at each showing, which drops what
    // they held before.
    FormShow();
    QDialog::showEvent(event);
    KeepOnScreen(this);
    navn->setFocus();
}

// The dialog closes through done(), whether by the window's close button or by Esc; the boxes are
// written back either way.
void TServerOppsettForm::done(int result)
{
    // Must come before the base call, which hides the dialog and ends exec: the caller may read
    // the settings again straight away.
    FormClose();
    QDialog::done(result);
}

bool TServerOppsettForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == passord && event->type() == QEvent::MouseButtonDblClick) {
        passordDblClick();
        // Returning true keeps the double click from the box, which would otherwise select text.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TServerOppsettForm::FormShow()
{
    const ServerSettings settings = ReadServerSettings(C_tag);
    navn->setText(settings.name);
    server->setText(settings.server);
    mappe->setText(settings.folder);
    brukernavn->setText(settings.username);
    passord->setText(settings.password);
    port->setText(settings.port);
    SSLL->setChecked(settings.ssl);
}

void TServerOppsettForm::FormClose()
{
    // The port is put into the box first, so the write below picks it up: an empty port under the
    // tag "FTP" is stored as "21". A tag without a standard port leaves it empty.
    if (port->text().isEmpty())
        port->setText(StandardPort(C_tag));
    // The values are given by position and must follow the order of the fields in ServerSettings.
    // On false the other values are stored and only the password is left as it was; the dialog
    // closes after the message.
    if (!WriteServerSettings(C_tag, {navn->text(), server->text(), mappe->text(), brukernavn->text(), passord->text(),
                                     port->text(), SSLL->isChecked()}))
        ShowErrorBox(UnstorableServerPasswordText(passord->text()));
}

void TServerOppsettForm::passordDblClick()
{
    passord->setEchoMode(passord->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

TServerOppsettForm *ServerOppsettForm() { return g_programForm.data(); }

void EditServerSettings(const QString &caption, const QString &tag)
{
    // Caption and tag come before exec, because showing the dialog already reads the section named
    // by C_tag.
    auto edit = [&](TServerOppsettForm &form) {
        form.setWindowTitle(caption);
        form.C_tag = tag;
        form.exec();
    };
    if (TServerOppsettForm *form = ServerOppsettForm()) {
        edit(*form);
        return;
    }
    TServerOppsettForm form;
    edit(form);
}
