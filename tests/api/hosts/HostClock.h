/* The clock of a C host that links the library in whole: its sleeps take no real time from 30 ms
 * on, as in the in-process tests on the simulator (tests/support/SleepSkippingClock.h), while the
 * transports' waits and the short polls keep their real time. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Puts the clock in place for the rest of the process. */
void UseSleepSkippingClock(void);

#ifdef __cplusplus
}
#endif
