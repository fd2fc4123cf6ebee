/*
 * Helps the user fill in a record: a range check when an edit loses the focus, a button beside an
 * edit to pick several values, menu commands that type date, time or user name, and a menu that
 * switches the desktop's input method. install() sets up the controls first and adds the menu
 * parts only when the form has an edit menu for them. One event filter serves the form, the text
 * editors and the range-checked edits. Engines are asked for after the first show and answer
 * later; framework_ stays None until then and afterwards decides where a switch goes.
 * PlannedElements and ElementWidgets are matched by index throughout.
 */
#include "recordform/FormInputAids.h"

#include "dataview/Pickers.h"
#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/core/TextUtils.h"
#include "library/directory/Dictionary.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/sys/Fcitx5Controller.h"
#include "platform/text/IniFile.h"
#include "recordform/FormCarry.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace zel;

namespace {

// Milliseconds "ibus list-engine" may run before it is killed; a killed run does not count as a
// normal exit, so its output is not used.
constexpr int IbusTimeoutMs = 2000;

// Line edits and combos give their text; a control of another kind counts as empty.
QString editTextOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return {};
}

} // namespace

FormInputAids::FormInputAids(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    // The dialog returns its answer through the reference argument; the wrapper turns it into a
    // return value.
    multiChoose = [](const QStringList& choices, const QStringList& chosen) {
        QString result;
        ShowMultiChoose(choices, chosen, result);
        return result;
    };
    runIbus = [](const QStringList& arguments) { QProcess::startDetached(QStringLiteral("ibus"), arguments); };
}

FormInputAids::~FormInputAids()
{
    // ibus_ is null once the process object is gone. A running one is disconnected first, or its
    // finished handler would fill the menu of an object being destroyed while the wait goes on.
    if (ibus_) {
        ibus_->disconnect(this);
        ibus_->kill();
        ibus_->waitForFinished(500);
    }
}

void FormInputAids::install()
{
    // Stands before the test below, so that a form without the edit menu still gets its range
    // checks and pick buttons.
    attachControls();
    if (!form_.Config.callerModes || !form_.Carry || !form_.Carry->mnuEdit)
        return;
    QMenu* edit = form_.Carry->mnuEdit;
    // The shortcut set here is also what the event filter compares key presses with, so a changed
    // key needs no second edit there.
    auto item = [this, edit](const char* name, const QString& text, Qt::Key key, void (FormInputAids::*f)()) {
        QAction* a = edit->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(QKeySequence(Qt::CTRL | key));
        connect(a, &QAction::triggered, this, Guarded([this, f] { (this->*f)(); }));
        return a;
    };
    N45 = item("N45", QStringLiteral("日期"), Qt::Key_D, &FormInputAids::N45Click);
    N46 = item("N46", QStringLiteral("时间"), Qt::Key_T, &FormInputAids::N46Click);
    N40 = item("N40", QStringLiteral("当前日期+时间"), Qt::Key_N, &FormInputAids::N40Click);
    N47 = item("N47", QStringLiteral("当前用户名"), Qt::Key_U, &FormInputAids::N47Click);
    // attachControls() above ran while N45 was still null and skipped the editor keys, so they are
    // attached now that the actions exist.
    attachEditorKeys();
    mnuIme = edit->addMenu(QStringLiteral("输入法"));
    mnuIme->setObjectName(QStringLiteral("mnuIme"));
    // Shown once IBus has listed its engines.
    mnuIme->menuAction()->setVisible(false);
    form_.installEventFilter(this);
}

// Returns true only for a key that belongs to a typing command; other events go on to the watched
// object after the work done here.
bool FormInputAids::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &form_) {
        // activated_ lets this happen once: hiding and showing the form again does not list the
        // engines a second time.
        if (event->type() == QEvent::Show && !activated_) {
            activated_ = true;
            // The input methods are asked for once the window is up: the menu item waits for
            // their answer anyway.
            QTimer::singleShot(0, this, [this] { listEngines(); });
        }
        // fcitx5 keeps an input method per window: this window's comes back with it.
        if (event->type() == QEvent::WindowActivate && framework_ == ImeFramework::Fcitx5 && !ImeLayout.isEmpty())
            RunGuarded([this] { switchEngine(ImeLayout); });
        return QObject::eventFilter(watched, event);
    }
    // Qt offers a key to the focused editor as ShortcutOverride before it tries the shortcuts, and
    // an editor that accepts it keeps the key. N45 stands for all four actions, which are made
    // together.
    if (event->type() == QEvent::ShortcutOverride && N45) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Holds the modifiers too: Ctrl+D matches the date command, Ctrl+Shift+D does not.
        const QKeySequence pressed(key->keyCombination());
        for (QAction* a : {N45, N46, N40, N47})
            if (a->isEnabled() && a->shortcut() == pressed) {
                event->ignore();
                return true; // the shortcut, not the editor, takes the key
            }
    }
    if (event->type() == QEvent::FocusOut && rangeEdits_.contains(qobject_cast<QWidget*>(watched))) {
        // A message box or a menu taking the focus is not leaving the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            if (auto* w = qobject_cast<QWidget*>(watched))
                RunGuarded([this, w] { CheckValueRange(w); });
    }
    return QObject::eventFilter(watched, event);
}

void FormInputAids::attachControls()
{
    // Drops the guarded pointers whose widgets have already been destroyed, so that the loop below
    // meets no null button.
    rangeEdits_.removeAll(nullptr);
    chooseButtons.removeAll(nullptr);
    // Deleted later, not at once, so a button whose click is still being handled stays valid until
    // control returns to the event loop.
    for (QToolButton* b : std::as_const(chooseButtons))
        b->deleteLater();
    chooseButtons.clear();
    rangeEdits_.clear();
    installRangeChecks();
    installChooseButtons();
    // False during the first install; on a later run the newly made editors need the filter again.
    if (N45)
        attachEditorKeys();
}

void FormInputAids::attachEditorKeys()
{
    // The editors' own keys (Ctrl+D, Ctrl+U delete in a line edit here) give way to the typing
    // commands. (Installing the filter again on an editor moves it, never doubles it.)
    for (QWidget* w : form_.findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
            w->installEventFilter(this);
}

// ---- Range check ----

void FormInputAids::installRangeChecks()
{
    const QStringList& list = form_.Plan.rangeCheckList;
    // Stops at the shorter list, so an element without a widget, or the reverse, is never indexed.
    for (qsizetype i = 0; i < form_.PlannedElements.size() && i < form_.ElementWidgets.size(); ++i) {
        QWidget* w = form_.ElementWidgets[i];
        if (w && zel::form::RangeOfEdit(list, form_.PlannedElements[i].name)) {
            w->installEventFilter(this);
            rangeEdits_ << w;
        }
    }
}

// Finds the element by the widget's position, takes its range by the element's name and lets the
// core function judge the text. An empty message means the text is accepted.
void FormInputAids::CheckValueRange(QWidget* edit)
{
    if (!edit || checking_)
        return;
    const qsizetype at = form_.ElementWidgets.indexOf(edit);
    if (at < 0 || at >= form_.PlannedElements.size())
        return;
    const auto range = zel::form::RangeOfEdit(form_.Plan.rangeCheckList, form_.PlannedElements[at].name);
    if (!range)
        return;
    const QString message = zel::form::CheckValueRange(editTextOf(edit), *range);
    if (message.isEmpty())
        return;
    // The message box moves the focus and can bring another focus-out here; the flag makes that
    // nested call return instead of opening a second box.
    checking_ = true;
    ShowMessageBox(message, MessageIcon::Error);
    checking_ = false;
    // Back to the edit once the focus has moved on.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
}

// ---- Several values for one field ----

void FormInputAids::installChooseButtons()
{
    for (qsizetype i = 0; i < form_.PlannedElements.size() && i < form_.ElementWidgets.size(); ++i) {
        const zel::form::LayoutElement& e = form_.PlannedElements[i];
        QWidget* edit = form_.ElementWidgets[i];
        if (!e.chooseWindow || !edit || !edit->parentWidget())
            continue;
        auto* button = new QToolButton(edit->parentWidget());
        // Numbered from 1 in the order made; attachControls() empties the list first, so the
        // numbers start again after a rebuild.
        button->setObjectName(QStringLiteral("ChooseButton") + QString::number(chooseButtons.size() + 1));
        button->setText(QStringLiteral("..."));
        // ChooseValuesClick finds the element by this text, so the hint cannot be reworded on its
        // own.
        button->setToolTip(e.name); // the hint names the edit
        // Clicking the button leaves the focus in the edit, so the click itself starts no range
        // check.
        button->setFocusPolicy(Qt::NoFocus);
        // Two pixels right of the edit: an edit at x 100 with width 150 gets its button at x 252.
        button->setGeometry(edit->x() + edit->width() + 2, edit->y(), 22, edit->height());
        // isVisibleTo() is true for an edit that will appear with its parent, even while the form
        // is not on screen yet; isVisible() would be false then.
        button->setVisible(edit->isVisibleTo(edit->parentWidget()));
        // The button goes with its edit when the controls are made again.
        connect(edit, &QObject::destroyed, button, &QObject::deleteLater);
        connect(button, &QToolButton::clicked, this, Guarded([this, button] { ChooseValuesClick(button); }));
        chooseButtons << button;
    }
}

void FormInputAids::ChooseValuesClick(QToolButton* button)
{
    if (!button)
        return;
    const QString editName = button->toolTip();
    qsizetype at = -1;
    // The first element with that name is taken when a name occurs twice.
    for (qsizetype i = 0; i < form_.PlannedElements.size(); ++i)
        if (form_.PlannedElements[i].name == editName) {
            at = i;
            break;
        }
    if (at < 0 || at >= form_.ElementWidgets.size() || !form_.ElementWidgets[at])
        return;
    const QString field = form_.PlannedElements[at].field;
    zel::db::DataSet* ds = form_.dataSet();
    zel::db::Field* f = ds && ds->isActive() ? ds->findField(field) : nullptr;
    if (!f)
        return;
    const QString title = form_.context().title;
    const LookupApp app{title, form_.context().appIdText};
    // The rule text holds one choice per line. If it is blank and the title's dictionary lacks the
    // field, the rule asked for without a title is used; a field the dictionary has keeps its
    // blank rule.
    QString values = GetFieldRule(title, field, app).text;
    if (values.trimmed().isEmpty() && !DictHasField(title, field))
        values = GetFieldRule(QString(), field, app).text;
    QStringList choices;
    // Lines are trimmed and blank ones dropped, so carriage returns do not get into the choices.
    for (const QString& line : values.split(QLatin1Char('\n')))
        if (const QString v = line.trimmed(); !v.isEmpty())
            choices << v;
    // The edit's text "A,B" opens the dialog with A and B chosen.
    const QStringList chosen = SplitString(editTextOf(form_.ElementWidgets[at]), QLatin1Char(','));
    const QString result = multiChoose(choices, chosen);
    // Cancelling returns before the record is put into edit state. An empty result is not a
    // cancel: it goes on and is written.
    if (result == QStringLiteral("无"))
        return;
    if (ds->state() != zel::db::DataSet::State::Edit && ds->state() != zel::db::DataSet::State::Insert)
        ds->edit();
    f->setAsString(result);
}

// ---- Typing values ----

void FormInputAids::typeText(const QString& text)
{
    // The focus counts only when it lies in this form; otherwise the form's own last focused
    // control is used.
    QWidget* w = QApplication::focusWidget();
    if (!w || (w != &form_ && !form_.isAncestorOf(w)))
        w = form_.focusWidget();
    if (!w)
        return;
    // An editable combo passes the text to its inner line edit; one that is not editable matches
    // no branch below and gets nothing.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        w = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        // insert() also works on a read-only editor when called from code, so each branch tests
        // for that itself. Selected text is replaced.
        if (!line->isReadOnly())
            line->insert(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        if (!plain->isReadOnly())
            plain->insertPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        if (!rich->isReadOnly())
            rich->insertPlainText(text);
    }
}

void FormInputAids::N45Click()
{
    typeText(CurrentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

void FormInputAids::N46Click()
{
    typeText(CurrentDateTime().time().toString(QStringLiteral("HH:mm:ss")));
}

void FormInputAids::N40Click()
{
    // Date and time come from one reading of the clock, so they cannot fall on different sides of
    // midnight.
    typeText(CurrentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void FormInputAids::N47Click()
{
    typeText(session().CurrentUserName);
}

// ---- Input methods ----

void FormInputAids::listEngines()
{
    // fcitx5 when it runs on the session bus, else IBus.
    fcitx_ = new zel::sys::Fcitx5Controller(this);
    // No value means fcitx5 gave no list, and IBus is tried. An empty list is an answer: IBus is
    // not asked and the menu stays hidden.
    fcitx_->listInputMethods([this](std::optional<QList<zel::sys::Fcitx5Controller::InputMethod>> methods) {
        if (!methods) {
            listIbusEngines();
            return;
        }
        // Set before the menu is filled, because filling may switch to the stored engine at once
        // and switchEngine() chooses by this value.
        framework_ = ImeFramework::Fcitx5;
        QList<zel::form::InputEngine> engines;
        for (const auto& m : *methods)
            engines.append({m.uniqueName, m.name});
        RunGuarded([&] { fillImeMenu(engines); });
    });
}

void FormInputAids::listIbusEngines()
{
    // "ibus list-engine" answers within the time-out or the menu stays hidden.
    auto* process = new QProcess(this);
    ibus_ = process;
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        const QByteArray out = process->readAllStandardOutput();
        process->deleteLater();
        // A failed or killed run leaves framework_ at None and the menu hidden.
        if (status == QProcess::NormalExit && code == 0) {
            framework_ = ImeFramework::IBus;
            RunGuarded([&] { fillImeMenu(zel::form::ParseIbusEngineList(out)); });
        }
    });
    // A process that failed to start sends no finished signal, so it is deleted here; after a
    // crash or a kill, finished follows and deletes it.
    connect(process, &QProcess::errorOccurred, this, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    // With the process as context, the timer lapses when the process object is deleted first.
    QTimer::singleShot(IbusTimeoutMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
    process->start(QStringLiteral("ibus"), {QStringLiteral("list-engine")}, QIODevice::ReadOnly);
}

void FormInputAids::fillImeMenu(const QList<zel::form::InputEngine>& engines)
{
    if (!mnuIme)
        return;
    mnuIme->clear();
    const zel::text::IniFile view(settings::viewFilePath());
    const QString chosen = settings::ViewImeName.read(view);
    // Stays false when the stored engine is not among those listed; then nothing is switched and
    // ImeLayout keeps its value.
    bool found = false;
    for (qsizetype i = 0; i < engines.size(); ++i) {
        QAction* a = mnuIme->addAction(engines[i].name);
        a->setObjectName(QStringLiteral("imes") + QString::number(i));
        a->setToolTip(engines[i].description);
        a->setCheckable(true);
        a->setChecked(engines[i].name == chosen);
        found = found || a->isChecked();
        connect(a, &QAction::triggered, this, [this, a] { ImeMenuItemClick(a); });
    }
    mnuIme->menuAction()->setVisible(!engines.isEmpty());
    if (found) {
        ImeLayout = chosen;
        switchEngine(chosen);
    }
}

void FormInputAids::ImeMenuItemClick(QAction* item)
{
    if (!mnuIme || !item)
        return;
    // The items are separate checkable actions, so the others are unchecked by hand. Clicking the
    // checked item would toggle it off; this sets it again.
    for (QAction* a : mnuIme->actions())
        a->setChecked(a == item);
    zel::text::IniFile view(settings::viewFilePath());
    settings::ViewImeName.write(view, item->text());
    ImeLayout = item->text();
    switchEngine(item->text());
}

// Whatever is not fcitx5 goes to IBus: the name X becomes the command "ibus engine X".
void FormInputAids::switchEngine(const QString& name)
{
    if (framework_ == ImeFramework::Fcitx5 && fcitx_)
        fcitx_->setCurrent(name);
    else
        runIbus({QStringLiteral("engine"), name});
}
