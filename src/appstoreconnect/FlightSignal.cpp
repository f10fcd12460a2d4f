// FlightSignal has no code of its own; this unit holds its meta-object code.
#include "appstoreconnect/FlightSignal.h"

#include "moc_FlightSignal.cpp"
