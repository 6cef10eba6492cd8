#include "complements/EntidadesINE.h"

namespace nuv::complements {

const QList<EntidadINE>& EntidadesINE()
{
    static const QList<EntidadINE> lista = [] {
        static const char* const filas[][2] = {
            {"AGU", "AGUASCALIENTES"},     {"BCN", "BAJA CALIFORNIA NORTE"}, {"BCS", "BAJA CALIFORNIA SUR"},
            {"CAM", "CAMPECHE"},           {"CHP", "CHIAPAS"},               {"CHH", "CHIHUAHUA"},
            {"COA", "COAHUILA"},           {"COL", "COLIMA"},                {"DIF", "CIUDAD DE MEXICO"},
            {"DUR", "DURANGO"},            {"GUA", "GUANAJUATO"},            {"GRO", "GUERRERO"},
            {"HID", "HIDALGO"},            {"JAL", "JALISCO"},               {"MEX", "MEXICO"},
            {"MIC", "MICHOACAN"},          {"MOR", "MORELOS"},               {"NAY", "NAYARIT"},
            {"NLE", "NUEVO LEON"},         {"OAX", "OAXACA"},                {"PUE", "PUEBLA"},
            {"QUE", "QUERETARO"},          {"ROO", "QUINTANA ROO"},          {"SLP", "SAN LUIS POTOSI"},
            {"SIN", "SINALOA"},            {"SON", "SONORA"},                {"TAB", "TABASCO"},
            {"TAM", "TAMAULIPAS"},         {"TLA", "TLAXCALA"},              {"VER", "VERACRUZ"},
            {"YUC", "YUCATAN"},            {"ZAC", "ZACATECAS"},             {"CR1", "CIRCUNSCRIPCIÓN 1"},
            {"CR2", "CIRCUNSCRIPCIÓN 2"},  {"CR3", "CIRCUNSCRIPCIÓN 3"},     {"CR4", "CIRCUNSCRIPCIÓN 4"},
            {"CR5", "CIRCUNSCRIPCIÓN 5"},  {"NAC", "NACIONAL"},
        };
        QList<EntidadINE> l;
        for (const auto& f : filas)
            l.append({QString::fromUtf8(f[0]), QString::fromUtf8(f[1])});
        return l;
    }();
    return lista;
}

QString NombreEntidadINE(const QString& clave)
{
    for (const EntidadINE& e : EntidadesINE())
        if (e.clave == clave)
            return e.clave + QStringLiteral(" - ") + e.nombre;
    // Rows stored before the list took the SAT's key for Querétaro.
    if (clave == u"QTO")
        return clave + QStringLiteral(" - QUERETARO");
    return clave;
}

} // namespace nuv::complements
