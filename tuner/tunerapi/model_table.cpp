/*
 * Ties each tuner model id to the driver functions that serve it, together with the address map,
 * frequency limits and unit rule for opening it. FindModelRow searches the table by id and hands
 * out a pointer into the table itself, not a copy. The table is not const, so a change made
 * through that pointer shows in later lookups.
 */
#include "model_table.h"

#include "dtt768xx.h"
#include "fm2050_drivers.h"
#include "fq1216me.h"
#include "tda6650.h"
#include "tdte9251.h"
#include "tu1216.h"
#include "tuv1236d.h"
#include "tunerapi.h"

namespace tunerapi {

namespace {

// Limits shared by the TD1716F and DTT71300 rows. Rows with 0 in both places leave the limits to
// the driver's Init.
constexpr RMuint32 kFm2050Lowest = 212500000;
constexpr RMuint32 kFm2050Highest = 858000000;
constexpr RMuint32 kAu8524Lowest = 57000000;
constexpr RMuint32 kAu8524Highest = 803000000;

// Models whose drivers are not in the library yet carry no entry points and
// answer 15 like a model without a driver.
ModelRow g_modelTable[] = {
    {TunerModel_Philips_TUV1236D, tuv1236d_Init, tuv1236d_SetFrequency, tuv1236d_GetData, tuv1236d_Scan,
     tuv1236d_Close, AddressMap::DemodAndSecondTuner, 0, 0, UnitRule::None, false},
    {TunerModel_Philips_FQ1216ME, fq1216me_Init, fq1216me_SetFrequency, fq1216me_GetData, fq1216me_Scan,
     fq1216me_Close, AddressMap::IfDemodAndTuner, 0, 0, UnitRule::None, false},
    {TunerModel_Philips_TU1216, tu1216_Init, tu1216_SetFrequency, tu1216_GetData, tu1216_Scan, tu1216_Close,
     AddressMap::TunerAndDemod, 0, 0, UnitRule::TU1216, false},
    {TunerModel_Samsung_TDTE9251, tdte9251_Init, tdte9251_SetFrequency, tdte9251_GetData, tdte9251_Scan,
     tdte9251_Close, AddressMap::TunerAndDemod, 0, 0, UnitRule::SharedTU, false},
    {TunerModel_Sharp_TDA6650, tda6650_Init, tda6650_SetFrequency, tda6650_GetData, tda6650_Scan, tda6650_Close,
     AddressMap::TunerAndDemod, 0, 0, UnitRule::SharedTU, false},
    {TunerModel_Fresco_TD1716F, td1716f_Init, td1716f_SetFrequency, td1716f_GetData, td1716f_Scan, td1716f_Close,
     AddressMap::Kit, kFm2050Lowest, kFm2050Highest, UnitRule::None, true},
    {TunerModel_Fresco_DTT71300, dtt71300_Init, dtt71300_SetFrequency, dtt71300_GetData, dtt71300_Scan,
     dtt71300_Close, AddressMap::Kit, kFm2050Lowest, kFm2050Highest, UnitRule::None, false},
    {TunerModel_Auvitek_DTT768XX, dtt768xx_Init, dtt768xx_SetFrequency, dtt768xx_GetData, dtt768xx_Scan,
     dtt768xx_Close, AddressMap::Kit, kAu8524Lowest, kAu8524Highest, UnitRule::None, true},
};

}  // namespace

ModelRow* FindModelRow(RMuint32 model) {
  // The first match wins, so ids must be unique: a second row with the same id would never be
  // reached.
  for (auto& row : g_modelTable) {
    if (row.model == model) return &row;
  }
  // An id without a row gives null, so callers must test the result before using it.
  return nullptr;
}

}  // namespace tunerapi
