-- Central mirror of the devices' dBase tables of many program folders.
-- The local tables stay the source of truth: rows here are only ever
-- written from them, and a key present locally always takes the local
-- values (sync repairs any difference). Rows are never deleted by the mirror,
-- since another PC may hold keys this one never read.
--
-- Time keys are the device's local time exactly as the dBase key holds it:
--   dt  the DT date of the row, h its H (0..23, 0 outside hourly tables);
--   ts  dt + h hours.
-- Under the contract hour D (device.contract_hour) an accounting day begins
-- at D:00 on dt. An hourly key (dt, h) is the hour h of the accounting day
-- that began on dt: the clock hour h on dt when h >= D, on dt + 1 day when
-- h < D (the views show that clock time as hour_start). A daily key dt is
-- the accounting day from D:00 on dt to D:00 on dt + 1. A monthly key is the
-- accounting month from D:00 on its first day to D:00 on the first day of
-- the next month.

CREATE TABLE device (
  serial text PRIMARY KEY CHECK (serial ~ '^[0-9]{1,10}$'),
  kind char(1),                -- H heat, L liquid, P propane, G steam, - gas or air
  name text,
  owner text,
  object text,
  telephone text,              -- telephone number or RS-485 address
  start_of_operation text,
  program_version text,
  contract_hour smallint CHECK (contract_hour BETWEEN 0 AND 23),
  settings_date timestamp,     -- device clock date of the last settings read
  last_download timestamptz,
  pc text,                     -- host name of the PC that sent it last
  updated_at timestamptz NOT NULL DEFAULT now()
);

-- One table per archive family; period 'h', 'd' or 'm'. Their serial has no
-- foreign key to device: the mirror writes the device row first in the same
-- transaction, and a check per archive row cost a third of a bulk sync.
CREATE TABLE archive_gvras (  -- gas or air by flowmeter, propane
  serial text NOT NULL,
  channel smallint NOT NULL CHECK (channel BETWEEN 1 AND 4),
  period char(1) NOT NULL CHECK (period IN ('h', 'd', 'm')),
  dt date NOT NULL,
  h smallint NOT NULL CHECK (h BETWEEN 0 AND 23),
  ts timestamp GENERATED ALWAYS AS (dt + h * interval '1 hour') STORED,
  p double precision, t double precision, vp double precision, vc double precision,
  npit double precision, ndat double precision, vizd double precision,
  PRIMARY KEY (serial, channel, period, dt, h)
);

CREATE TABLE archive_gvsu (  -- gas or air by orifice
  serial text NOT NULL,
  channel smallint NOT NULL CHECK (channel BETWEEN 1 AND 4),
  period char(1) NOT NULL CHECK (period IN ('h', 'd', 'm')),
  dt date NOT NULL,
  h smallint NOT NULL CHECK (h BETWEEN 0 AND 23),
  ts timestamp GENERATED ALWAYS AS (dt + h * interval '1 hour') STORED,
  p double precision, t double precision, vc double precision,
  npit double precision, ndat double precision, vizd double precision,
  PRIMARY KEY (serial, channel, period, dt, h)
);

CREATE TABLE archive_par (  -- steam
  serial text NOT NULL,
  channel smallint NOT NULL CHECK (channel BETWEEN 1 AND 4),
  period char(1) NOT NULL CHECK (period IN ('h', 'd', 'm')),
  dt date NOT NULL,
  h smallint NOT NULL CHECK (h BETWEEN 0 AND 23),
  ts timestamp GENERATED ALWAYS AS (dt + h * interval '1 hour') STORED,
  p double precision, t double precision, tx double precision, m double precision,
  vk double precision, q double precision,
  npit double precision, ndat double precision, vizd double precision,
  PRIMARY KEY (serial, channel, period, dt, h)
);

CREATE TABLE archive_heat (
  serial text NOT NULL,
  channel smallint NOT NULL CHECK (channel BETWEEN 1 AND 4),
  period char(1) NOT NULL CHECK (period IN ('h', 'd', 'm')),
  dt date NOT NULL,
  h smallint NOT NULL CHECK (h BETWEEN 0 AND 23),
  ts timestamp GENERATED ALWAYS AS (dt + h * interval '1 hour') STORED,
  p1 double precision, t1 double precision, m1 double precision,
  p2 double precision, t2 double precision, m2 double precision, q double precision,
  npit double precision, ndat double precision, vizd double precision,
  PRIMARY KEY (serial, channel, period, dt, h)
);

CREATE TABLE archive_fluid (  -- liquid
  serial text NOT NULL,
  channel smallint NOT NULL CHECK (channel BETWEEN 1 AND 4),
  period char(1) NOT NULL CHECK (period IN ('h', 'd', 'm')),
  dt date NOT NULL,
  h smallint NOT NULL CHECK (h BETWEEN 0 AND 23),
  ts timestamp GENERATED ALWAYS AS (dt + h * interval '1 hour') STORED,
  v double precision, p double precision, t double precision,
  npit double precision, ndat double precision, vizd double precision,
  PRIMARY KEY (serial, channel, period, dt, h)
);

-- The parameter-change table is replaced whole by every read of the
-- device's change archive; row_no is the row's place in it.
CREATE TABLE param_change (
  serial text NOT NULL REFERENCES device,
  row_no integer NOT NULL,
  f_1bait text, f_2bait text, f_3 text, f_4 text, f_5 text, f_6 text, f_7 text,
  change_date text,   -- as the parameter window shows it
  change_time text,
  type smallint,
  heading text,
  description text,
  PRIMARY KEY (serial, row_no)
);

CREATE TABLE clock_check (
  serial text NOT NULL REFERENCES device,
  pc_time timestamp NOT NULL,       -- computer clock when the reply came (whole seconds)
  n smallint NOT NULL,              -- 0, 1 ... for readings within the same second
  device_time timestamp NOT NULL,
  difference_s bigint NOT NULL,     -- device minus computer
  threshold_s integer NOT NULL,
  exceeded boolean NOT NULL,
  PRIMARY KEY (serial, pc_time, n)
);

CREATE TABLE settings_snapshot (
  serial text NOT NULL REFERENCES device,
  taken_at timestamp NOT NULL,      -- computer time of the settings read
  image bytea NOT NULL CHECK (length(image) = 4096),
  description text,                 -- the settings as text, one line each
  PRIMARY KEY (serial, taken_at)
);

-- Readable views, one per family and period: the owner and object of the
-- device, the clock time the key's period begins at, the grids' names and
-- units (the three hour counters as stored, the grids' "НП", "НД", "НУ").

CREATE VIEW v_hourly_gas AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day, a.h AS hour,
         CASE WHEN a.h < coalesce(d.contract_hour, 0) THEN a.ts + interval '1 day' ELSE a.ts END AS period_start,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.vp AS volume_work_thousand_m3,
         a.vc AS volume_std_thousand_m3,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_gvras a LEFT JOIN device d USING (serial)
   WHERE a.period = 'h';

CREATE VIEW v_daily_gas AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.vp AS volume_work_thousand_m3,
         a.vc AS volume_std_thousand_m3,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_gvras a LEFT JOIN device d USING (serial)
   WHERE a.period = 'd';

CREATE VIEW v_monthly_gas AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_month,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.vp AS volume_work_thousand_m3,
         a.vc AS volume_std_thousand_m3,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_gvras a LEFT JOIN device d USING (serial)
   WHERE a.period = 'm';

CREATE VIEW v_hourly_gas_orifice AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day, a.h AS hour,
         CASE WHEN a.h < coalesce(d.contract_hour, 0) THEN a.ts + interval '1 day' ELSE a.ts END AS period_start,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.vc AS volume_std_thousand_m3,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_gvsu a LEFT JOIN device d USING (serial)
   WHERE a.period = 'h';

CREATE VIEW v_daily_gas_orifice AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.vc AS volume_std_thousand_m3,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_gvsu a LEFT JOIN device d USING (serial)
   WHERE a.period = 'd';

CREATE VIEW v_monthly_gas_orifice AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_month,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.vc AS volume_std_thousand_m3,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_gvsu a LEFT JOIN device d USING (serial)
   WHERE a.period = 'm';

CREATE VIEW v_hourly_steam AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day, a.h AS hour,
         CASE WHEN a.h < coalesce(d.contract_hour, 0) THEN a.ts + interval '1 day' ELSE a.ts END AS period_start,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.tx AS cold_water_temperature_c,
         a.m AS mass_t,
         a.vk AS volume_thousand_m3,
         a.q AS heat_gcal,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_par a LEFT JOIN device d USING (serial)
   WHERE a.period = 'h';

CREATE VIEW v_daily_steam AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.tx AS cold_water_temperature_c,
         a.m AS mass_t,
         a.vk AS volume_thousand_m3,
         a.q AS heat_gcal,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_par a LEFT JOIN device d USING (serial)
   WHERE a.period = 'd';

CREATE VIEW v_monthly_steam AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_month,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.tx AS cold_water_temperature_c,
         a.m AS mass_t,
         a.vk AS volume_thousand_m3,
         a.q AS heat_gcal,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_par a LEFT JOIN device d USING (serial)
   WHERE a.period = 'm';

CREATE VIEW v_hourly_heat AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day, a.h AS hour,
         CASE WHEN a.h < coalesce(d.contract_hour, 0) THEN a.ts + interval '1 day' ELSE a.ts END AS period_start,
         a.p1 AS supply_pressure_mpa,
         a.t1 AS supply_temperature_c,
         a.m1 AS supply_mass_t,
         a.p2 AS return_pressure_mpa,
         a.t2 AS return_temperature_c,
         a.m2 AS return_mass_t,
         a.q AS heat_gcal,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_heat a LEFT JOIN device d USING (serial)
   WHERE a.period = 'h';

CREATE VIEW v_daily_heat AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.p1 AS supply_pressure_mpa,
         a.t1 AS supply_temperature_c,
         a.m1 AS supply_mass_t,
         a.p2 AS return_pressure_mpa,
         a.t2 AS return_temperature_c,
         a.m2 AS return_mass_t,
         a.q AS heat_gcal,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_heat a LEFT JOIN device d USING (serial)
   WHERE a.period = 'd';

CREATE VIEW v_monthly_heat AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_month,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.p1 AS supply_pressure_mpa,
         a.t1 AS supply_temperature_c,
         a.m1 AS supply_mass_t,
         a.p2 AS return_pressure_mpa,
         a.t2 AS return_temperature_c,
         a.m2 AS return_mass_t,
         a.q AS heat_gcal,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_heat a LEFT JOIN device d USING (serial)
   WHERE a.period = 'm';

CREATE VIEW v_hourly_liquid AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day, a.h AS hour,
         CASE WHEN a.h < coalesce(d.contract_hour, 0) THEN a.ts + interval '1 day' ELSE a.ts END AS period_start,
         a.v AS volume_thousand_m3,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_fluid a LEFT JOIN device d USING (serial)
   WHERE a.period = 'h';

CREATE VIEW v_daily_liquid AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.v AS volume_thousand_m3,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_fluid a LEFT JOIN device d USING (serial)
   WHERE a.period = 'd';

CREATE VIEW v_monthly_liquid AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_month,
         a.ts + coalesce(d.contract_hour, 0) * interval '1 hour' AS period_start,
         a.v AS volume_thousand_m3,
         a.p AS pressure_mpa,
         a.t AS temperature_c,
         a.npit AS no_power_h, a.ndat AS no_data_h, a.vizd AS intervention_h
    FROM archive_fluid a LEFT JOIN device d USING (serial)
   WHERE a.period = 'm';

-- What each channel metered per accounting day, whatever its medium.
CREATE VIEW v_daily_totals AS
  SELECT a.serial, d.owner, d.object, a.channel, a.dt AS accounting_day, a.medium,
         a.volume_std_thousand_m3, a.volume_thousand_m3, a.mass_t, a.heat_gcal, a.no_power_h
    FROM (SELECT serial, channel, dt, 'gas' AS medium, vc AS volume_std_thousand_m3,
                 vp AS volume_thousand_m3, NULL::double precision AS mass_t,
                 NULL::double precision AS heat_gcal, npit AS no_power_h
            FROM archive_gvras WHERE period = 'd'
          UNION ALL
          SELECT serial, channel, dt, 'gas', vc, NULL, NULL, NULL, npit
            FROM archive_gvsu WHERE period = 'd'
          UNION ALL
          SELECT serial, channel, dt, 'steam', NULL, vk, m, q, npit
            FROM archive_par WHERE period = 'd'
          UNION ALL
          SELECT serial, channel, dt, 'heat', NULL, NULL, m1, q, npit
            FROM archive_heat WHERE period = 'd'
          UNION ALL
          SELECT serial, channel, dt, 'liquid', NULL, v, NULL, NULL, npit
            FROM archive_fluid WHERE period = 'd') a
    LEFT JOIN device d USING (serial);
