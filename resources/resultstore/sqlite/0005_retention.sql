-- Schema 5: retention. A store may keep the rows of its last months alone (the setting
-- [RESULTSTORE] KeepMonths): the rows of older days are deleted in the background, a folder's rows a
-- batch at a time, never a file. The folders by their day alone, for finding the old days' folders and
-- the store's oldest day without reading every folder.

CREATE INDEX IF NOT EXISTS folders_of_day ON folders (day);
