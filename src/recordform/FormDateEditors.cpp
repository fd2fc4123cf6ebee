#include "recordform/FormDateEditors.h"

#include "recordform/TfrmMdiChildNew.h"

FormDateEditors::FormDateEditors(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormDateEditors"));
}

void FormDateEditors::install() {}
