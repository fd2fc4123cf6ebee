// Computes the Chinese calendar of 1897 to 2101 as China publishes it and prints, for the lunar
// years that begin in the Gregorian years 1899 to 2100, one 9-digit table entry a line:
//   characters 1-2  the month followed by the leap month (1..12), "13" when there is none;
//   characters 3-6  the sizes of the 12 regular months, bit 11 month 1 .. bit 0 month 12, a set
//                   bit 30 days, a clear one 29;
//   character 7     the leap month's size: 0 none, 1 29 days, 2 30 days;
//   characters 8-9  the day of the Gregorian year on which the lunar year begins, minus 1.
// With --months it prints every month that begins from 1900-01-01 to 2100-12-31 instead, one a line:
// "yyyy-mm-dd <lunar year> <month, negative for a leap month> <days>", for the comparison with a
// second calendar (scripts/gen-lunar-table).
//
// The rules are those of the published calendar:
// - a month begins on the day of the new moon, reckoned in Beijing time (UTC+8), and before 1929
//   in Beijing's local mean time (UTC+7:45:40);
// - the month that holds the winter solstice is month 11;
// - when 13 months lie between two months 11, the first of them that holds no major solar term (the
//   Sun's apparent longitude a multiple of 30 degrees) is leap and repeats the number before it.
// New moons follow Meeus, "Astronomical Algorithms" (2nd ed.), chapter 49, with its periodic and
// planetary corrections; the Sun's apparent longitude the truncated VSOP87D series of the Earth
// (terms above 1e-7 rad), with the FK5 correction, the nutation in longitude (chapter 22, its four
// main terms) and the annual aberration. Both are a few seconds of time from the full theories;
// universal time comes from dynamical time by Espenak and Meeus's polynomials for Delta T.
// Exits non-zero when a check of the astronomy or of the calendar fails.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Deg = Pi / 180.0;
constexpr double ArcSec = Deg / 3600.0;

constexpr int FirstYear = 1899; // first lunar year of the table
constexpr int LastYear = 2100;  // last lunar year of the table

// ---- calendar arithmetic -------------------------------------------------------------------------

// Julian day number of the Gregorian date (the day that begins at noon... of that civil date).
long dayNumber(int y, int m, int d)
{
    const int a = (14 - m) / 12;
    const long yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

struct Ymd {
    int y, m, d;
};

Ymd fromDayNumber(long jdn)
{
    const long a = jdn + 32044;
    const long b = (4 * a + 3) / 146097;
    const long c = a - 146097 * b / 4;
    const long d = (4 * c + 3) / 1461;
    const long e = c - 1461 * d / 4;
    const long m = (5 * e + 2) / 153;
    return Ymd{static_cast<int>(100 * b + d - 4800 + m / 10), static_cast<int>(m + 3 - 12 * (m / 10)),
               static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

// ---- time scales ---------------------------------------------------------------------------------

// TT - UT in seconds for a decimal year (Espenak and Meeus, 1900-2150).
double deltaT(double y)
{
    if (y < 1920) {
        const double t = y - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * t * t * t * t;
    }
    if (y < 1941) {
        const double t = y - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (y < 1961) {
        const double t = y - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (y < 1986) {
        const double t = y - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (y < 2005) {
        const double t = y - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t
            + 0.00002373599 * t * t * t * t * t;
    }
    if (y < 2050) {
        const double t = y - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (y - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - y);
}

// Julian ephemeris day to universal time.
double toUniversal(double jde)
{
    const double year = 2000.0 + (jde - 2451545.0) / 365.25;
    return jde - deltaT(year) / 86400.0;
}

// The civil day number, in the time China's calendar reckons, of a moment in universal time.
const long BeijingMeanTimeUntil = dayNumber(1929, 1, 1);
long civilDay(double jdUniversal)
{
    double hours = 8.0;
    if (std::floor(jdUniversal + 0.5 + 8.0 / 24.0) < BeijingMeanTimeUntil)
        hours = 7.0 + 45.0 / 60.0 + 40.0 / 3600.0;
    return static_cast<long>(std::floor(jdUniversal + 0.5 + hours / 24.0));
}

// ---- the Sun -------------------------------------------------------------------------------------

struct Term {
    double a, b, c; // a cos(b + c tau)
};

// VSOP87D, heliocentric ecliptic coordinates of the Earth referred to the ecliptic and equinox of
// date, terms of the longitude and latitude above 1e-7 rad; tau in Julian millennia from J2000.
constexpr Term L0[] = {
    {1.75347045673, 0, 0},
    {0.03341656456, 4.66925680417, 6283.07584999140},
    {0.00034894275, 4.62610241759, 12566.15169998280},
    {0.00003417571, 2.82886579606, 3.52311834900},
    {0.00003497056, 2.74411800971, 5753.38488489680},
    {0.00003135896, 3.62767041758, 77713.77146812050},
    {0.00002676218, 4.41808351397, 7860.41939243920},
    {0.00002342687, 6.13516237631, 3930.20969621960},
    {0.00001273166, 2.03709655772, 529.69096509460},
    {0.00001324292, 0.74246356352, 11506.76976979360},
    {0.00000901855, 2.04505443513, 26.29831979980},
    {0.00001199167, 1.10962944315, 1577.34354244780},
    {0.00000857223, 3.50849156957, 398.14900340820},
    {0.00000779786, 1.17882652114, 5223.69391980220},
    {0.00000990250, 5.23268129594, 5884.92684658320},
    {0.00000753141, 2.53339053818, 5507.55323866740},
    {0.00000505264, 4.58292563052, 18849.22754997420},
    {0.00000492379, 4.20506639861, 775.52261132400},
    {0.00000356655, 2.91954116867, 0.06731030280},
    {0.00000284125, 1.89869034186, 796.29800681640},
    {0.00000242810, 0.34481140906, 5486.77784317500},
    {0.00000317087, 5.84901952218, 11790.62908865880},
    {0.00000271039, 0.31488607649, 10977.07880469900},
    {0.00000206160, 4.80646606059, 2544.31441988340},
    {0.00000205385, 1.86947813692, 5573.14280143310},
    {0.00000202261, 2.45767795458, 6069.77675455340},
    {0.00000126184, 1.08302630210, 20.77539549240},
    {0.00000155516, 0.83306073807, 213.29909543800},
    {0.00000115132, 0.64544911683, 0.98032106820},
    {0.00000102851, 0.63599846727, 4694.00295470760},
    {0.00000101724, 4.26679821365, 7.11354700080},
    {0.00000099206, 6.20992940258, 2146.16541647520},
    {0.00000132212, 3.41118275555, 2942.46342329160},
    {0.00000097607, 0.68101272270, 155.42039943420},
    {0.00000085128, 1.29870743025, 6275.96230299060},
    {0.00000074651, 1.75508916159, 5088.62883976680},
    {0.00000101895, 0.97569221824, 15720.83878487840},
    {0.00000084711, 3.67080093025, 71430.69561812909},
    {0.00000073547, 4.67926565481, 801.82093112380},
    {0.00000073874, 3.50319443167, 3154.68708489560},
    {0.00000078756, 3.03698313141, 12036.46073488820},
    {0.00000079637, 1.80791330700, 17260.15465469040},
    {0.00000085803, 5.98322631256, 161000.68573767410},
    {0.00000056963, 2.78430398043, 6286.59896834040},
    {0.00000061148, 1.81839811024, 7084.89678111520},
    {0.00000069627, 0.83297596966, 9437.76293488700},
    {0.00000056116, 4.38694880779, 14143.49524243060},
    {0.00000062449, 3.97763880587, 8827.39026987480},
    {0.00000051145, 0.28306864501, 5856.47765911540},
    {0.00000055577, 3.47006009062, 6279.55273164240},
    {0.00000041036, 5.36817351402, 8429.24126646660},
    {0.00000051605, 1.33282746983, 1748.01641306700},
    {0.00000051992, 0.18914945834, 12139.55350910680},
    {0.00000049000, 0.48735065033, 1194.44701022460},
    {0.00000039200, 6.16832995016, 10447.38783960440},
    {0.00000035566, 1.77597314691, 6812.76681508600},
    {0.00000036770, 6.04133859347, 10213.28554621100},
    {0.00000036596, 2.56955238628, 1059.38193018920},
    {0.00000033291, 0.59309499459, 17789.84561978500},
    {0.00000035954, 1.70876111898, 2352.86615377180},
    {0.00000040938, 2.39850881707, 19651.04848109800},
    {0.00000030047, 2.73975123935, 1349.86740965880},
    {0.00000030412, 0.44294464135, 83996.84731811189},
    {0.00000023663, 0.48473567763, 8031.09226305840},
    {0.00000023574, 2.06527720049, 3340.61242669980},
    {0.00000021089, 4.14825464101, 951.71840625060},
    {0.00000024738, 0.21484762138, 3.59042865180},
    {0.00000025352, 3.16470953405, 4690.47983635860},
    {0.00000022820, 5.22197888032, 4705.73230754360},
    {0.00000021419, 1.42563735525, 16730.46368959580},
    {0.00000021891, 5.55594302562, 553.56940284240},
    {0.00000017481, 4.56052900359, 135.06508003540},
    {0.00000019925, 5.22208471269, 12168.00269657460},
    {0.00000019860, 5.77470167653, 6309.37416979120},
    {0.00000020300, 0.37133792946, 283.85931886520},
    {0.00000014421, 4.19315332546, 242.72860397400},
    {0.00000016225, 5.98837722564, 11769.85369316640},
    {0.00000015077, 4.19567181073, 6256.77753019160},
    {0.00000019124, 3.82219996949, 23581.25817731760},
    {0.00000018888, 5.38626880969, 149854.40013480789},
    {0.00000014346, 3.72355084422, 38.02767263580},
    {0.00000017898, 2.21490735647, 13367.97263110660},
    {0.00000012054, 2.62229588349, 955.59974160860},
    {0.00000011287, 0.17739328092, 4164.31198961300},
    {0.00000013971, 4.40138139996, 6681.22485339960},
    {0.00000013621, 1.88934471407, 7632.94325965020},
    {0.00000012503, 1.13052412208, 5.52292430740},
    {0.00000010498, 5.35909518669, 1592.59601363280},
    {0.00000010327, 6.19982566125, 6438.49624942560},
    {0.00000012003, 1.00351456700, 632.78373931320},
    {0.00000010827, 0.32734520222, 103.09277421860},
    {0.00000010005, 6.02914963280, 5746.27133789600},
    {0.00000010523, 0.93871805506, 11926.25441366880},
};
constexpr Term L1[] = {
    {6283.31966747491, 0, 0},
    {0.00206058863, 2.67823455584, 6283.07584999140},
    {0.00004303430, 2.63512650414, 12566.15169998280},
    {0.00000425264, 1.59046980729, 3.52311834900},
    {0.00000108977, 2.96618001993, 1577.34354244780},
    {0.00000093478, 2.59212835365, 18849.22754997420},
    {0.00000119261, 5.79557487799, 26.29831979980},
    {0.00000072122, 1.13846158196, 529.69096509460},
    {0.00000067768, 1.87472304791, 398.14900340820},
    {0.00000067327, 4.40918235168, 5507.55323866740},
    {0.00000059027, 2.88797038460, 5223.69391980220},
    {0.00000055976, 2.17471680261, 155.42039943420},
    {0.00000045407, 0.39803079805, 796.29800681640},
    {0.00000036369, 0.46624739835, 775.52261132400},
    {0.00000028958, 2.64707383882, 7.11354700080},
    {0.00000019097, 1.84628332577, 5486.77784317500},
    {0.00000020844, 5.34138275149, 0.98032106820},
    {0.00000018508, 4.96855124577, 213.29909543800},
    {0.00000016233, 0.03216483047, 2544.31441988340},
    {0.00000017293, 2.99116864949, 6275.96230299060},
    {0.00000015832, 1.43049285325, 2146.16541647520},
    {0.00000014615, 1.20532366323, 10977.07880469900},
    {0.00000011877, 3.25804815607, 5088.62883976680},
    {0.00000011514, 2.07502418155, 4694.00295470760},
    {0.00000012461, 2.83432285512, 1748.01641306700},
    {0.00000011808, 5.27379790480, 1194.44701022460},
    {0.00000010641, 0.76614199202, 553.56940284240},
};
constexpr Term L2[] = {
    {0.00052918870, 0, 0},
    {0.00008719837, 1.07209665242, 6283.07584999140},
    {0.00000309125, 0.86728818832, 12566.15169998280},
    {0.00000027339, 0.05297871691, 3.52311834900},
    {0.00000016334, 5.18826691036, 26.29831979980},
    {0.00000015752, 3.68457889430, 155.42039943420},
};
constexpr Term L3[] = {
    {0.00000289226, 5.84384198723, 6283.07584999140},
    {0.00000034955, 0, 0},
    {0.00000016819, 5.48766912348, 12566.15169998280},
};
constexpr Term L4[] = {
    {0.00000114084, Pi, 0},
};
constexpr Term B0[] = {
    {0.00000279620, 3.19870156017, 84334.66158130829}, {0.00000101643, 5.42248619256, 5507.55323866740},
    {0.00000080445, 3.88013204458, 5223.69391980220},  {0.00000043806, 3.70444689758, 2352.86615377180},
    {0.00000031933, 4.00026369781, 1577.34354244780},  {0.00000022724, 3.98473831560, 1047.74731175470},
    {0.00000016392, 3.56456119782, 5856.47765911540},  {0.00000018141, 4.98367470263, 6283.07584999140},
    {0.00000014443, 3.70275614914, 9437.76293488700},  {0.00000014304, 3.41117857525, 10213.28554621100},
    {0.00000011246, 4.82820690530, 14143.49524243060}, {0.00000010900, 2.08574562327, 6812.76681508600},
    {0.00000010367, 4.05663927946, 71092.88135493269},
};
// The radius vector only scales the aberration (20.5"): its main terms are plenty.
constexpr Term R0[] = {
    {1.00013988799, 0, 0},
    {0.01670699626, 3.09846350771, 6283.07584999140},
    {0.00013956023, 3.05524609620, 12566.15169998280},
    {0.00003083720, 5.19846674381, 77713.77146812050},
};
constexpr Term R1[] = {
    {0.00103018608, 1.10748969588, 6283.07584999140},
};

template <size_t N>
double series(const Term (&terms)[N], double tau)
{
    double sum = 0;
    for (const Term& t : terms)
        sum += t.a * std::cos(t.b + t.c * tau);
    return sum;
}

double normalizedDegrees(double x)
{
    x = std::fmod(x, 360.0);
    return x < 0 ? x + 360.0 : x;
}

// The Sun's apparent geocentric longitude in degrees at the Julian ephemeris day.
double sunApparentLongitude(double jde)
{
    const double tau = (jde - 2451545.0) / 365250.0;
    const double t = tau * 10; // Julian centuries
    const double l = series(L0, tau)
        + tau * (series(L1, tau) + tau * (series(L2, tau) + tau * (series(L3, tau) + tau * series(L4, tau))));
    const double r = series(R0, tau) + tau * series(R1, tau);
    double theta = l / Deg + 180.0;
    // FK5: from the dynamical ecliptic of VSOP87 to the FK5 frame (the latitude's share is below 0.01").
    theta += -0.09033 / 3600.0;
    // Nutation in longitude, its four main terms (within 0.5").
    const double omega = (125.04452 - 1934.136261 * t) * Deg;
    const double lSun = (280.4665 + 36000.7698 * t) * Deg;
    const double lMoon = (218.3165 + 481267.8813 * t) * Deg;
    const double dPsi = -17.20 * std::sin(omega) - 1.32 * std::sin(2 * lSun) - 0.23 * std::sin(2 * lMoon)
        + 0.21 * std::sin(2 * omega);
    // Annual aberration.
    const double aberration = -20.4898 / r;
    return normalizedDegrees(theta + (dPsi + aberration) / 3600.0);
}

// The moment (Julian ephemeris day) near the guess at which the Sun's apparent longitude is the angle.
double solarTerm(double angle, double guess)
{
    double jde = guess;
    for (int i = 0; i < 20; ++i) {
        double diff = angle - sunApparentLongitude(jde);
        diff = std::remainder(diff, 360.0);
        jde += diff * 365.2422 / 360.0;
        if (std::fabs(diff) < 1e-8)
            break;
    }
    return jde;
}

// ---- the Moon ------------------------------------------------------------------------------------

// The new moon of lunation k (0 is that of 2000-01-06), Julian ephemeris day; Meeus chapter 49.
double newMoon(double k)
{
    const double t = k / 1236.85;
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
    const double e = 1 - 0.002516 * t - 0.0000074 * t2;
    const double m = (2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3) * Deg;
    const double mp = (201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4) * Deg;
    const double f = (160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4) * Deg;
    const double om = (124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3) * Deg;

    jde += -0.40720 * std::sin(mp) + 0.17241 * e * std::sin(m) + 0.01608 * std::sin(2 * mp) + 0.01039 * std::sin(2 * f)
        + 0.00739 * e * std::sin(mp - m) - 0.00514 * e * std::sin(mp + m) + 0.00208 * e * e * std::sin(2 * m)
        - 0.00111 * std::sin(mp - 2 * f) - 0.00057 * std::sin(mp + 2 * f) + 0.00056 * e * std::sin(2 * mp + m)
        - 0.00042 * std::sin(3 * mp) + 0.00042 * e * std::sin(m + 2 * f) + 0.00038 * e * std::sin(m - 2 * f)
        - 0.00024 * e * std::sin(2 * mp - m) - 0.00017 * std::sin(om) - 0.00007 * std::sin(mp + 2 * m)
        + 0.00004 * std::sin(2 * mp - 2 * f) + 0.00004 * std::sin(3 * m) + 0.00003 * std::sin(mp + m - 2 * f)
        + 0.00003 * std::sin(2 * mp + 2 * f) - 0.00003 * std::sin(mp + m + 2 * f) + 0.00003 * std::sin(mp - m + 2 * f)
        - 0.00002 * std::sin(mp - m - 2 * f) - 0.00002 * std::sin(3 * mp + m) + 0.00002 * std::sin(4 * mp);

    struct Planetary {
        double base, rate, amplitude;
    };
    static constexpr Planetary planetary[] = {
        {299.77, 0.107408, 0.000325},  {251.88, 0.016321, 0.000165}, {251.83, 26.651886, 0.000164},
        {349.42, 36.412478, 0.000126}, {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062},
        {207.14, 2.453732, 0.000060},  {154.84, 7.306860, 0.000056}, {34.52, 27.261239, 0.000047},
        {207.19, 0.121824, 0.000042},  {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037},
        {239.56, 25.513099, 0.000035}, {331.55, 3.592518, 0.000023},
    };
    for (size_t i = 0; i < std::size(planetary); ++i) {
        double a = planetary[i].base + planetary[i].rate * k;
        if (i == 0)
            a -= 0.009173 * t2;
        jde += planetary[i].amplitude * std::sin(a * Deg);
    }
    return jde;
}

// ---- checks of the astronomy ---------------------------------------------------------------------

bool near(const char* what, double got, double expected, double toleranceSeconds)
{
    if (std::fabs(got - expected) * 86400.0 > toleranceSeconds) {
        std::fprintf(stderr, "%s: %.6f, expected %.6f\n", what, got, expected);
        return false;
    }
    return true;
}

// Universal time of y-m-d h:mi as a Julian day.
double utc(int y, int m, int d, int h, int mi)
{
    return dayNumber(y, m, d) - 0.5 + (h + mi / 60.0) / 24.0;
}

bool astronomyChecks()
{
    bool ok = true;
    // Meeus's example 49.a: the new moon of 1977 February.
    ok &= near("new moon k=-283", newMoon(-283), 2443192.65118, 1);
    // Moments published to the minute (universal time).
    ok &= near("new moon 2000-01-06", toUniversal(newMoon(0)), utc(2000, 1, 6, 18, 14), 60);
    ok &= near("equinox 2000-03-20", toUniversal(solarTerm(0, 2451624)), utc(2000, 3, 20, 7, 35), 60);
    ok &= near("solstice 2000-06-21", toUniversal(solarTerm(90, 2451717)), utc(2000, 6, 21, 1, 48), 60);
    ok &= near("equinox 2000-09-22", toUniversal(solarTerm(180, 2451810)), utc(2000, 9, 22, 17, 27), 60);
    ok &= near("solstice 2000-12-21", toUniversal(solarTerm(270, 2451900)), utc(2000, 12, 21, 13, 37), 60);
    return ok;
}

// ---- the calendar --------------------------------------------------------------------------------

struct Month {
    long start = 0; // civil day number of day 1
    int days = 0;
    int number = 0; // 1..12
    bool leap = false;
    int lunarYear = 0; // Gregorian year of the new year of its lunar year
};

struct Year {
    int regular[13] = {}; // days of months 1..12
    int leapMonth = 0;    // month followed by the leap month, 0 none
    int leapDays = 0;
    int newYearDoy = 0; // day of the Gregorian year of month 1 day 1
};

bool buildMonths(std::vector<Month>& months)
{
    // New moons from autumn 1896 to spring 2102, as civil days.
    std::vector<long> moons;
    for (int k = static_cast<int>(std::floor((1896.7 - 2000) * 12.3685));
         k <= static_cast<int>(std::ceil((2102.3 - 2000) * 12.3685)); ++k)
        moons.push_back(civilDay(toUniversal(newMoon(k))));

    // Major solar terms from the winter solstice of 1896 to that of 2101, as civil days.
    std::vector<long> majorTerms;
    std::map<int, long> solstice; // Gregorian year -> civil day of its winter solstice
    for (int y = 1896; y <= 2101; ++y) {
        const double guess = dayNumber(y, 12, 22);
        for (int i = 0; i < 12; ++i) {
            const double angle = normalizedDegrees(270.0 + 30.0 * i);
            const long day = civilDay(toUniversal(solarTerm(angle, guess + 30.44 * i)));
            majorTerms.push_back(day);
            if (i == 0)
                solstice[y] = day;
        }
    }
    std::sort(majorTerms.begin(), majorTerms.end());

    const auto holdsMajorTerm = [&](long from, long to) {
        const auto it = std::lower_bound(majorTerms.begin(), majorTerms.end(), from);
        return it != majorTerms.end() && *it < to;
    };
    // Index of the month (its new moon) that holds the day.
    const auto monthOf = [&](long day) {
        return static_cast<size_t>(std::upper_bound(moons.begin(), moons.end(), day) - moons.begin()) - 1;
    };

    for (int y = 1896; y < 2101; ++y) {
        const size_t first = monthOf(solstice[y]);
        const size_t next = monthOf(solstice[y + 1]);
        const size_t count = next - first;
        if (count != 12 && count != 13) {
            std::fprintf(stderr, "%zu months between the solstices of %d and %d\n", count, y, y + 1);
            return false;
        }
        size_t leap = 0;
        if (count == 13) {
            for (size_t i = first + 1; i < next && !leap; ++i) {
                if (!holdsMajorTerm(moons[i], moons[i + 1]))
                    leap = i;
            }
            if (!leap) {
                std::fprintf(stderr, "no month without a major term after the solstice of %d\n", y);
                return false;
            }
        }
        int number = 11;
        for (size_t i = first; i < next; ++i) {
            Month m;
            m.start = moons[i];
            m.days = static_cast<int>(moons[i + 1] - moons[i]);
            m.leap = i == leap;
            if (i != first && !m.leap)
                number = number % 12 + 1;
            m.number = number;
            months.push_back(m);
        }
    }
    // Lunar years: each month 1 begins one, named by the Gregorian year it falls in.
    int lunarYear = 0;
    for (Month& m : months) {
        if (m.number == 1 && !m.leap)
            lunarYear = fromDayNumber(m.start).y;
        m.lunarYear = lunarYear;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool monthList = argc > 1 && std::strcmp(argv[1], "--months") == 0;
    if (!astronomyChecks())
        return 1;
    std::vector<Month> months;
    if (!buildMonths(months))
        return 1;

    if (monthList) {
        const long from = dayNumber(1900, 1, 1), to = dayNumber(2101, 1, 1);
        for (const Month& m : months) {
            if (m.start < from || m.start >= to)
                continue;
            const Ymd d = fromDayNumber(m.start);
            std::printf("%04d-%02d-%02d %d %d %d\n", d.y, d.m, d.d, m.lunarYear, m.leap ? -m.number : m.number, m.days);
        }
        return 0;
    }

    std::map<int, Year> years;
    for (const Month& m : months) {
        if (m.lunarYear < FirstYear || m.lunarYear > LastYear)
            continue;
        Year& y = years[m.lunarYear];
        if (m.leap) {
            y.leapMonth = m.number;
            y.leapDays = m.days;
        } else {
            y.regular[m.number] = m.days;
        }
        if (m.number == 1 && !m.leap)
            y.newYearDoy = static_cast<int>(m.start - dayNumber(m.lunarYear, 1, 1)) + 1;
    }

    std::map<int, std::string> entries;
    for (int ly = FirstYear; ly <= LastYear; ++ly) {
        const Year& y = years[ly];
        int bits = 0;
        for (int m = 1; m <= 12; ++m) {
            if (y.regular[m] != 29 && y.regular[m] != 30) {
                std::fprintf(stderr, "lunar year %d month %d has %d days\n", ly, m, y.regular[m]);
                return 1;
            }
            bits = bits * 2 + (y.regular[m] == 30 ? 1 : 0);
        }
        if (y.leapMonth && y.leapDays != 29 && y.leapDays != 30) {
            std::fprintf(stderr, "lunar year %d leap month has %d days\n", ly, y.leapDays);
            return 1;
        }
        if (y.newYearDoy < 2 || y.newYearDoy > 99) {
            std::fprintf(stderr, "lunar year %d begins on day %d\n", ly, y.newYearDoy);
            return 1;
        }
        char text[40];
        std::snprintf(text, sizeof text, "%02d%04d%d%02d", y.leapMonth ? y.leapMonth : 13, bits,
                      y.leapMonth ? y.leapDays - 28 : 0, y.newYearDoy - 1);
        entries[ly] = text;
    }

    // Entries published in this encoding.
    const std::map<int, std::string> known{{1912, "132637048"}, {1914, "053365225"}, {2000, "133222035"},
                                           {2001, "043477123"}, {2004, "021877121"}, {2011, "132890033"}};
    for (const auto& [ly, text] : known) {
        if (entries[ly] != text) {
            std::fprintf(stderr, "lunar year %d: computed %s, published %s\n", ly, entries[ly].c_str(), text.c_str());
            return 1;
        }
    }

    for (const auto& [ly, text] : entries)
        std::printf("%d %s\n", ly, text.c_str());
    return 0;
}
