#pragma once
// The one list of the report library's classes. Every program start-up
// and every test main that uses report objects calls it once, before the
// first template is read; nothing registers itself from a static
// initialiser.
void DQRegisterReportClasses();
