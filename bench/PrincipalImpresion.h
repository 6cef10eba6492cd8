#pragma once
// The start of the benchmarks that generate and print documents: the
// machine's zone read once, as the program reads it; a GUI application on
// the offscreen platform unless another is named, for the printouts lay
// their texts out with the program's fonts; the shared folder beside the
// sources unless the environment names another. `antes` runs once that is
// set up; a value it returns ends the process with it instead of running
// the benchmarks.
#include "shell/core/HoraMexico.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>

namespace nuv::bench {

inline int PrincipalImpresion(int argc, char **argv, const char *carpetaCompartida,
                              const std::function<std::optional<int>()> &antes = {})
{
    nuv::shell::LeeZonaDelEquipoUnaVez();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("NUV_SHARED_DIR"))
        qputenv("NUV_SHARED_DIR", carpetaCompartida);
    if (antes)
        if (const std::optional<int> fin = antes())
            return *fin;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace nuv::bench
