/*
 * Supplies the class record; the methods are inline in the header.
 */
#include "platform/gui/NullCanvas.h"

DQ_IMPLEMENT_CLASS(TNullCanvas)
