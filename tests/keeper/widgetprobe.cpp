// Built only by the test that keeps windows out of the libraries below them: including a widget
// here must fail, because those libraries see Qt Core alone.
#include <QWidget>

int widgetProbe() { return sizeof(QWidget); }
