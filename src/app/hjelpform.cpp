#include "app/hjelpform.h"

#include "keeper/phonetic.h"

#include <QKeyEvent>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QSize clientSize(130, 503);
// The card's 29 lines fill its height exactly at 17 pixels a line; the font's own spacing with its
// leading would be 18 and push the last lines out of view.
constexpr int cardLineHeight = 17;

} // namespace

THjelpForm::THjelpForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("HjelpForm"));
    setWindowTitle(QStringLiteral("?"));

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAcceptRichText(false);
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPixelSize(15);
    Memo1->setFont(memoFont);
    // Light yellow under every colour scheme, so its text is dark under every scheme too.
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, QColor(255, 255, 128));
    memoPalette.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(memoPalette);

    // The line height is set on the first line before the text goes in, so that every line, and
    // every line the user adds, inherits it; the filling is not something the user can undo.
    QTextDocument *card = Memo1->document();
    card->setDocumentMargin(2);
    QTextCursor cursor(card);
    QTextBlockFormat lines;
    lines.setLineHeight(cardLineHeight, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(lines);
    cursor.insertText(AlphabetCardLines().join(QLatin1Char('\n')));
    card->clearUndoRedoStacks();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    // A dialog border: the card keeps its size.
    setFixedSize(clientSize);
}

// The card has no buttons, so Esc closes nothing; the title bar's close box does.
void THjelpForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        QDialog::keyPressEvent(event);
}
