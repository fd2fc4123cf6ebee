#include "recordform/FormLookups.h"

#include "recordform/TfrmMdiChildNew.h"

FormLookups::FormLookups(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormLookups"));
}

void FormLookups::install() {}

void FormLookups::showCodedNames() {}
