#pragma once
// The steps of the start-up sequence, in their order (Session::startUp). An
// error in a step skips every step after it.
namespace qd {

enum class StartStep {
    CalChange, // the calendar panel for today, which reads the message file
    ReadM,     // the message file once more
    ReadP,
    ReadJ,
    ReadS,
    UDAll,       // the appearance spread over the controls (nothing without a window)
    CommandLine, // /P and /QNM
};

inline constexpr StartStep StartupOrder[] = {StartStep::CalChange, StartStep::ReadM, StartStep::ReadP,
                                             StartStep::ReadJ,     StartStep::ReadS, StartStep::UDAll,
                                             StartStep::CommandLine};

} // namespace qd
