#pragma once
// The object classes of the report model, registered with the object
// factory by their type codes. Called from the one list of report classes
// (report/classes/ReportClasses.h) at start-up; safe to call again.
void DQRegisterModelClasses();
