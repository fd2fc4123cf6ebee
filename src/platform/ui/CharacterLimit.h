#pragma once
// The size of a text field in a line edit: typing stops at the size and a longer paste is refused
// whole (nothing is cut), with a tooltip "最多可输入N个字符". Characters are counted as the library
// counts them (code points). A text set by the program is not checked.

#include <QValidator>

class QLineEdit;

namespace zel::ui {

class CharacterLimit : public QValidator {
    Q_OBJECT
public:
    // Installs itself as the edit's validator.
    CharacterLimit(int limit, QLineEdit* edit);
    // The validator of a limit for line edits that say a refusal themselves (showRefusal on
    // their inputRejected): one per limit, shared by those edits since it keeps nothing of an
    // edit, going with the application. GUI thread only.
    static CharacterLimit* shared(int limit);
    // Says the limit at the edit, as a refused input does.
    static void showRefusal(QLineEdit* edit, int limit);
    State validate(QString& input, int& position) const override;
    int limit() const { return limit_; }

private:
    CharacterLimit(QObject* owner, int limit);

    int limit_;
};

} // namespace zel::ui
