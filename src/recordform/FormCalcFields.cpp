#include "recordform/FormCalcFields.h"

#include "recordform/TfrmMdiChildNew.h"

FormCalcFields::FormCalcFields(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormCalcFields"));
}

void FormCalcFields::createCalcFields() {}

void FormCalcFields::createPersistentFields() {}
