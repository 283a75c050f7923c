#include "app/fonoform.h"

#include "app/application.h"
#include "app/phonetic.h"
#include "env/onscreen.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QPoint designedPlace(237, 43);
const QSize outerSize(345, 651);
constexpr int lineHeight = 20;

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

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FonoListe);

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

// The window has no buttons, so Esc closes nothing; the title bar's close box does.
void TFonoForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        event->ignore();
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
}
