#include "recordform/FormDetails.h"

#include "recordform/TfrmMdiChildNew.h"

FormDetails::FormDetails(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormDetails"));
}

int FormDetails::load()
{
    return 0;
}
