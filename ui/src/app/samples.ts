/**
 * The two sample scripts a fresh library starts with: each shows every mark
 * of the script markup at work, in its own language.
 */
import type { ScriptLanguage } from '../db/types';

export interface SampleScript {
  title: string;
  language: ScriptLanguage;
  body: string;
}

export const SAMPLE_SCRIPT_EN: SampleScript = {
  title: 'Welcome to Stelvane Prompter',
  language: 'en',
  body: [
    '## Welcome',
    'Hi, and welcome to **Stelvane Prompter**. [PAUSE]',
    'Read this sample out loud and watch the text follow your voice.',
    '[NOTE: Notes like this one are for you only. They are never read aloud.]',
    '',
    '## How the marks work',
    'Put two stars on each side of a word to give it **emphasis**.',
    'Add a pause marker wherever you want to take a breath. [PAUSE]',
    'Start a line with two hash signs to begin a new section you can jump to.',
    '',
    '## Your scripts are safe',
    'Everything is saved as you type, with a version history to go back to.',
    'Nothing ever leaves this computer, and you do not need an account.',
    '',
    '## Ready?',
    'Press **Start**, look into your camera, and speak naturally.',
    'Good luck with your talk!',
  ].join('\n'),
};

export const SAMPLE_SCRIPT_ES: SampleScript = {
  title: 'Bienvenido a Stelvane Prompter',
  language: 'es',
  body: [
    '## Bienvenida',
    'Hola, y bienvenido a **Stelvane Prompter**. [PAUSA]',
    'Lee este ejemplo en voz alta y mira cómo el texto sigue tu voz.',
    '[NOTA: Las notas como esta son solo para ti. Nunca se leen en voz alta.]',
    '',
    '## Cómo funcionan las marcas',
    'Pon dos asteriscos a cada lado de una palabra para darle **énfasis**.',
    'Añade una marca de pausa donde quieras tomar aire. [PAUSA]',
    'Empieza una línea con dos almohadillas para abrir una sección a la que puedes saltar.',
    '',
    '## Tus guiones están seguros',
    'Todo se guarda mientras escribes, con un historial de versiones para volver atrás.',
    'Nada sale nunca de este ordenador y no necesitas ninguna cuenta.',
    '',
    '## ¿Listo?',
    'Pulsa **Empezar**, mira a tu cámara y habla con naturalidad.',
    '¡Mucha suerte con tu presentación!',
  ].join('\n'),
};

export function sampleScriptFor(language: ScriptLanguage): SampleScript {
  return language === 'es' ? SAMPLE_SCRIPT_ES : SAMPLE_SCRIPT_EN;
}
