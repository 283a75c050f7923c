#include "app/fonoform.h"

#include "app/application.h"
#include "app/phoneticspeech.h"
#include "env/messages.h"
#include "env/onscreen.h"
#include "keeper/phonetic.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QPoint designedPlace(237, 43);
const QSize outerSize(345, 651);
constexpr int lineHeight = 20;
// The list's first two lines are the password and an empty line; the spelling follows.
constexpr int firstSpokenLine = 2;

const QString readCaption = QStringLiteral("Les opp");
const QString stopCaption = QStringLiteral("Stopp");

// Gives every line of the list the same fixed height, whatever the font's own line spacing.
class FixedLineHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), lineHeight};
    }
};

} // namespace

TFonoForm::TFonoForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FonoForm"));
    setWindowTitle(QStringLiteral("Fonetisk passord"));

    FonoListe = new QListWidget(this);
    FonoListe->setObjectName(QStringLiteral("FonoListe"));
    QFont listFont(QStringLiteral("MS Sans Serif"));
    listFont.setPixelSize(16);
    listFont.setBold(true);
    FonoListe->setFont(listFont);
    FonoListe->setUniformItemSizes(true);
    FonoListe->setItemDelegate(new FixedLineHeightDelegate(FonoListe));

    LesOppButton = new QPushButton(readCaption, this);
    LesOppButton->setObjectName(QStringLiteral("LesOppButton"));
    LesOppButton->setToolTip(QStringLiteral("Les stavingen opp (Ctrl+L)"));
    // Enter in the list must not start reading aloud.
    LesOppButton->setAutoDefault(false);

    m_reader = new PhoneticReader(this);
    connect(m_reader, &PhoneticReader::finished, this, [this] { showReading(false); });
    connect(LesOppButton, &QPushButton::clicked, this, [this] { RunHandler([this] { LesOppClick(); }); });
    auto *readKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(readKey, &QShortcut::activated, this, [this] { RunHandler([this] { LesOppClick(); }); });

    // The list fills the window above a row with the button.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FonoListe, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(LesOppButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Until the window system reports the frame, the outer size is the best guess for the inside.
    resize(outerSize);
    moveToDesignedPlace();
}

void TFonoForm::moveToDesignedPlace() { move(designedPlace); }

void TFonoForm::FormShow()
{
    FonoListe->clear();
    FonoListe->addItems(PhoneticLines(FonoTekst));
}

void TFonoForm::LesOppClick()
{
    if (m_reader->isSpeaking()) {
        m_reader->stop();
        return;
    }
    QStringList lines;
    for (int row = firstSpokenLine; row < FonoListe->count(); ++row)
        lines << FonoListe->item(row)->text();
    if (lines.isEmpty())
        return;
    if (const QString error = m_reader->start(lines); !error.isEmpty()) {
        ShowMessageBox(QCoreApplication::applicationName(), error);
        return;
    }
    showReading(true);
}

void TFonoForm::showReading(bool reading) { LesOppButton->setText(reading ? stopCaption : readCaption); }

void TFonoForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show asked for by the program fills the list; the window system's own show events
    // (after minimizing, for instance) leave it alone.
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
    applyOuterSize();
    KeepOnScreen(this);
}

// Closed or hidden by the program, the window says no more; minimized, it reads on.
void TFonoForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        m_reader->stop();
}

// Esc closes the window, as its title bar's close box does.
void TFonoForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QDialog::keyPressEvent(event);
}

void TFonoForm::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    applyOuterSize();
}

// The designed size includes the frame, which is known only once the window system has framed the
// window; the inside is shrunk by it once, so that later resizing by the user is kept.
void TFonoForm::applyOuterSize()
{
    if (m_outerSizeApplied || !isVisible())
        return;
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull())
        return;
    m_outerSizeApplied = true;
    resize(outerSize - frame);
    // On a small screen the window is as tall as the screen lets it be: the list scrolls and the
    // button stays in reach.
    KeepOnScreen(this);
}
